#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "gfx/GlHolders.h"

// One attribute of a vertex array and the buffer it reads from.
struct VertexAttribute {
    GLuint index;
    GLint size;
    GLenum type;
    GLboolean normalized;
    GLsizei stride;
    uintptr_t offset;
    const GpuBuffer& buffer;
};

// Binds the vertex array and points each attribute, in order, at its buffer.
// The vertex array stays bound; divisors and other per-attribute state are the caller's.
void SetupVertexArray(GLuint vertexArray, const std::vector<VertexAttribute>& attributes);
void SetupVertexArray(const VertexArray& vertexArray, const std::vector<VertexAttribute>& attributes);

// Deletes a bare vertex-array name if it is not 0 and clears it.
void DeleteVertexArray(GLuint& vertexArray);
