/*
 * Turns OpenGL's numeric debug messages into readable console text. OpenGL calls GLDebugCallback,
 * which asks the three name functions for words and sends one assembled text to a Console. The
 * name functions return string literals, so their results need no freeing, and values they do not
 * list come out as UNKNOWN.
 */
#include "app/GLDebugCallback.h"

#include <string>

#include "console/Console.h"

const char* DebugSourceName(GLenum source) {
    switch (source) {
        case GL_DEBUG_SOURCE_API:
            return "API";
        case GL_DEBUG_SOURCE_WINDOW_SYSTEM:
            return "WINDOW SYSTEM";
        case GL_DEBUG_SOURCE_SHADER_COMPILER:
            return "SHADER COMPILER";
        case GL_DEBUG_SOURCE_THIRD_PARTY:
            return "THIRD PARTY";
        case GL_DEBUG_SOURCE_APPLICATION:
            return "APPLICATION";
        default:
            return "UNKNOWN";
    }
}

const char* DebugTypeName(GLenum type) {
    switch (type) {
        case GL_DEBUG_TYPE_ERROR:
            return "ERROR";
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
            return "DEPRECATED BEHAVIOR";
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
            return "UDEFINED BEHAVIOR";
        case GL_DEBUG_TYPE_PORTABILITY:
            return "PORTABILITY";
        case GL_DEBUG_TYPE_PERFORMANCE:
            return "PERFORMANCE";
        case GL_DEBUG_TYPE_OTHER:
            return "OTHER";
        case GL_DEBUG_TYPE_MARKER:
            return "MARKER";
        default:
            return "UNKNOWN";
    }
}

const char* DebugSeverityName(GLenum severity) {
    switch (severity) {
        case GL_DEBUG_SEVERITY_NOTIFICATION:
            return "NOTIFICATION";
        case GL_DEBUG_SEVERITY_HIGH:
            return "HIGH";
        case GL_DEBUG_SEVERITY_MEDIUM:
            return "MEDIUM";
        case GL_DEBUG_SEVERITY_LOW:
            return "LOW";
        default:
            return "UNKNOWN";
    }
}

void GLAPIENTRY GLDebugCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei /*length*/,
                                const GLchar* message, const void* userData) {
    // OpenGL ends message with a null, so it is appended without the length. An error of high
    // severity with id 7 starts "OpenGL debug message [7], type: ERROR, severity: HIGH".
    const std::string text = "OpenGL debug message [" + std::to_string(static_cast<int>(id)) +
                             "], type: " + DebugTypeName(type) + ", severity: " + DebugSeverityName(severity) +
                             ", source: " + DebugSourceName(source) + ", message:\n" + message + "\n";
    // userData must be null or the address of a Console that lives as long as the callback is
    // registered; the cast cannot tell if it points to something else.
    const Console fallback;
    (userData != nullptr ? *static_cast<const Console*>(userData) : fallback).Line(text);
}
