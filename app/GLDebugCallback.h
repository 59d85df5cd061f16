#pragma once
#include <GL/glew.h>

// Prints every GL debug message on standard output, with readable names.
void GLAPIENTRY GLDebugCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                const GLchar* message, const void* userData);

const char* DebugSourceName(GLenum source);
const char* DebugTypeName(GLenum type);
const char* DebugSeverityName(GLenum severity);
