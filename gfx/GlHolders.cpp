/*
 * Supplies the GL calls behind GlHolder: its constructor runs Generate, and Release runs Delete
 * before it zeroes the name and resets the kind.
 */
#include "gfx/GlHolders.h"

#include "gfx/VertexArraySetup.h"

void VertexArrayKind::Generate(GLuint& name) {
    glGenVertexArrays(1, &name);
}
void VertexArrayKind::Delete(GLuint& name) {
    DeleteVertexArray(name);
}

void TextureKind::Generate(GLuint& name) {
    glGenTextures(1, &name);
}
void TextureKind::Delete(GLuint& name) {
    if (name != 0) glDeleteTextures(1, &name);
}

void SamplerKind::Generate(GLuint& name) {
    glGenSamplers(1, &name);
}
void SamplerKind::Delete(GLuint& name) {
    if (name != 0) glDeleteSamplers(1, &name);
}

void GpuBufferKind::Generate(GLuint& name) {
    glGenBuffers(1, &name);
}
void GpuBufferKind::Delete(GLuint& name) const {
    if (name != 0 && size != 0) glDeleteBuffers(1, &name);
}
// Each call replaces the whole data store, and the buffer stays bound to the target afterwards.
// The recorded size is what Delete looks at later.
void GpuBufferKind::Upload(GLenum target, uint64_t bytes, const void* data, GLenum usage) {
    // The kind is only ever the base of its holder, which owns the name.
    glBindBuffer(target, static_cast<const GpuBuffer*>(this)->Name());
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    size = bytes;
}
