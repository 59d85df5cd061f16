/*
 * Records attribute layouts in a vertex array and deletes bare vertex-array names.
 */
#include "gfx/VertexArraySetup.h"

void SetupVertexArray(GLuint vertexArray, const std::vector<VertexAttribute>& attributes) {
    glBindVertexArray(vertexArray);
    for (const VertexAttribute& a : attributes) {
        // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at that moment, so
        // each attribute's buffer is bound first.
        glBindBuffer(GL_ARRAY_BUFFER, a.buffer.Name());
        glEnableVertexAttribArray(a.index);
        glVertexAttribPointer(a.index, a.size, a.type, a.normalized, a.stride, reinterpret_cast<const void*>(a.offset));
    }
}

void SetupVertexArray(const VertexArray& vertexArray, const std::vector<VertexAttribute>& attributes) {
    SetupVertexArray(vertexArray.Name(), attributes);
}

void DeleteVertexArray(GLuint& vertexArray) {
    if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
    // Clearing the caller's name makes a second call do nothing.
    vertexArray = 0;
}
