/*
 * Checks how the OpenGL debug callback words a message. Three lookups turn the source, type and
 * severity enums into text, and the callback prints those words with the id and the message as one
 * block on standard output. The lookups are compared value by value and the block as a whole, so a
 * changed name or layout shows up here.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "app/GLDebugCallback.h"

TEST(GlDebugCallback, NamesEverySourceTypeAndSeverity) {
    // GL_DEBUG_SOURCE_OTHER is expected as UNKNOWN, while among the types below OTHER is a name of
    // its own.
    const std::vector<std::pair<GLenum, const char*>> sources = {{GL_DEBUG_SOURCE_API, "API"},
                                                                 {GL_DEBUG_SOURCE_WINDOW_SYSTEM, "WINDOW SYSTEM"},
                                                                 {GL_DEBUG_SOURCE_SHADER_COMPILER, "SHADER COMPILER"},
                                                                 {GL_DEBUG_SOURCE_THIRD_PARTY, "THIRD PARTY"},
                                                                 {GL_DEBUG_SOURCE_APPLICATION, "APPLICATION"},
                                                                 {GL_DEBUG_SOURCE_OTHER, "UNKNOWN"}};
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    for (const auto& [value, name] : sources) EXPECT_STREQ(DebugSourceName(value), name);
    const std::vector<std::pair<GLenum, const char*>> types = {
        {GL_DEBUG_TYPE_ERROR, "ERROR"},
        {GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, "DEPRECATED BEHAVIOR"},
        {GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, "UDEFINED BEHAVIOR"},
        {GL_DEBUG_TYPE_PORTABILITY, "PORTABILITY"},
        {GL_DEBUG_TYPE_PERFORMANCE, "PERFORMANCE"},
        {GL_DEBUG_TYPE_OTHER, "OTHER"},
        {GL_DEBUG_TYPE_MARKER, "MARKER"},
        {GL_DEBUG_TYPE_PUSH_GROUP, "UNKNOWN"}};
    for (const auto& [value, name] : types) EXPECT_STREQ(DebugTypeName(value), name);
    // GL_DONT_CARE is no severity at all, so the last row exercises the fallback.
    const std::vector<std::pair<GLenum, const char*>> severities = {{GL_DEBUG_SEVERITY_NOTIFICATION, "NOTIFICATION"},
                                                                    {GL_DEBUG_SEVERITY_HIGH, "HIGH"},
                                                                    {GL_DEBUG_SEVERITY_MEDIUM, "MEDIUM"},
                                                                    {GL_DEBUG_SEVERITY_LOW, "LOW"},
                                                                    {GL_DONT_CARE, "UNKNOWN"}};
    for (const auto& [value, name] : severities) EXPECT_STREQ(DebugSeverityName(value), name);
}

TEST(GlDebugCallback, PrintsTheMessageBlock) {
    testing::internal::CaptureStdout();
    // The length is -1, so the callback has to take the message as null-terminated text and not
    // rely on the length.
    GLDebugCallback(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, 1281, GL_DEBUG_SEVERITY_HIGH, -1, "bad value", nullptr);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "OpenGL debug message [1281], type: ERROR, severity: HIGH, source: API, message:\nbad value\n\n");
}
