#include "gfx/GlHolders.h"

#include <utility>

#include "gfx/VertexArraySetup.h"

VertexArray::VertexArray() {
    glGenVertexArrays(1, &name);
}
VertexArray::~VertexArray() {
    Release();
}
VertexArray::VertexArray(VertexArray&& other) noexcept : name(std::exchange(other.name, 0)) {}
VertexArray& VertexArray::operator=(VertexArray&& other) noexcept {
    if (this != &other) {
        Release();
        name = std::exchange(other.name, 0);
    }
    return *this;
}
void VertexArray::Release() {
    DeleteVertexArray(name);
}

GpuBuffer::GpuBuffer() {
    glGenBuffers(1, &name);
}
GpuBuffer::~GpuBuffer() {
    Release();
}
GpuBuffer::GpuBuffer(GpuBuffer&& other) noexcept
    : name(std::exchange(other.name, 0)), size(std::exchange(other.size, 0)) {}
GpuBuffer& GpuBuffer::operator=(GpuBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        name = std::exchange(other.name, 0);
        size = std::exchange(other.size, 0);
    }
    return *this;
}
void GpuBuffer::Upload(GLenum target, uint64_t bytes, const void* data, GLenum usage) {
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, usage);
    size = bytes;
}
void GpuBuffer::Release() {
    if (name != 0 && size != 0) glDeleteBuffers(1, &name);
    name = 0;
    size = 0;
}

Texture::Texture() {
    glGenTextures(1, &name);
}
Texture::~Texture() {
    Release();
}
Texture::Texture(Texture&& other) noexcept : name(std::exchange(other.name, 0)) {}
Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        Release();
        name = std::exchange(other.name, 0);
    }
    return *this;
}
void Texture::Release() {
    if (name != 0) glDeleteTextures(1, &name);
    name = 0;
}
