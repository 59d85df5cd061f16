#pragma once
#include <GL/glew.h>

#include <cstdint>

// Owning holders of GL names: each releases its object exactly once, can be
// moved (the source is left holding 0) and never copied.

class VertexArray {
public:
    VertexArray();  // generates a vertex-array name
    ~VertexArray();
    VertexArray(VertexArray&& other) noexcept;
    VertexArray& operator=(VertexArray&& other) noexcept;
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;

    GLuint Name() const { return name; }
    void Release();

private:
    GLuint name = 0;
};

class GpuBuffer {
public:
    GpuBuffer();  // generates a buffer name, size 0
    ~GpuBuffer();
    GpuBuffer(GpuBuffer&& other) noexcept;
    GpuBuffer& operator=(GpuBuffer&& other) noexcept;
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;

    GLuint Name() const { return name; }
    uint64_t Size() const { return size; }
    // Binds the buffer to the target, defines its data store and records the size.
    void Upload(GLenum target, uint64_t bytes, const void* data, GLenum usage);
    // A buffer whose recorded size is 0 is not deleted; both fields become 0.
    void Release();

private:
    GLuint name = 0;
    uint64_t size = 0;
};

class Texture {
public:
    Texture();  // generates a texture name
    ~Texture();
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    GLuint Name() const { return name; }
    void Release();

private:
    GLuint name = 0;
};
