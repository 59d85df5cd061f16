#pragma once
#include <GL/glew.h>

// Reports every GL debug message, with readable names, through the Console that
// userData points to (standard output when null).
void GLAPIENTRY GLDebugCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                const GLchar* message, const void* userData);

const char* DebugSourceName(GLenum source);
const char* DebugTypeName(GLenum type);
const char* DebugSeverityName(GLenum severity);
