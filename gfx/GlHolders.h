#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <utility>

// Owning holder of one GL name: releases its object exactly once, can be moved (the
// source is left holding 0 and its kind's state reset) and never copied. Kind makes
// and deletes the names of one kind of object and carries whatever else it records.
template <typename Kind>
class GlHolder : public Kind {
public:
    GlHolder() { Kind::Generate(name); }
    ~GlHolder() { Release(); }
    GlHolder(GlHolder&& other) noexcept
        : Kind(std::exchange(static_cast<Kind&>(other), Kind{})), name(std::exchange(other.name, 0)) {}
    GlHolder& operator=(GlHolder&& other) noexcept {
        if (this != &other) {
            Release();
            static_cast<Kind&>(*this) = std::exchange(static_cast<Kind&>(other), Kind{});
            name = std::exchange(other.name, 0);
        }
        return *this;
    }
    GlHolder(const GlHolder&) = delete;
    GlHolder& operator=(const GlHolder&) = delete;

    GLuint Name() const { return name; }
    void Release() {
        Kind::Delete(name);
        name = 0;
        static_cast<Kind&>(*this) = Kind{};
    }

private:
    GLuint name = 0;
};

struct VertexArrayKind {
    static void Generate(GLuint& name);
    static void Delete(GLuint& name);
};

struct TextureKind {
    static void Generate(GLuint& name);
    static void Delete(GLuint& name);
};

// How a texture is sampled, apart from the texture: two views of one texture each bring their own.
struct SamplerKind {
    static void Generate(GLuint& name);
    static void Delete(GLuint& name);
};

// A buffer records the size of its data store; one whose recorded size is 0 is not deleted.
class GpuBufferKind {
public:
    uint64_t Size() const { return size; }
    // Binds the buffer to the target, defines its data store and records the size.
    void Upload(GLenum target, uint64_t bytes, const void* data, GLenum usage);

    static void Generate(GLuint& name);
    void Delete(GLuint& name) const;

private:
    uint64_t size = 0;
};

using VertexArray = GlHolder<VertexArrayKind>;
using Texture = GlHolder<TextureKind>;
using Sampler = GlHolder<SamplerKind>;
using GpuBuffer = GlHolder<GpuBufferKind>;
