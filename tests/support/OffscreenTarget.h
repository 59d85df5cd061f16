#pragma once
#include <GL/glew.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

// A colour (RGBA8) and depth target of its own on the current context, so that
// what is drawn can be read back. Construction binds it, sets the viewport to
// it and clears it to opaque black; destruction binds the default framebuffer.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool Complete() const;
    int Width() const { return width; }
    int Height() const { return height; }

    // The RGB bytes of the pixel at x, y (from the lower left corner).
    glm::ivec3 PixelAt(int x, int y) const;
    // The colour, each channel in [0, 1], at a point given in normalised device coordinates.
    glm::vec3 ColorAt(float x, float y) const;
    // Every pixel as RGBA bytes, rows bottom-up.
    std::vector<uint8_t> ReadRgba() const;

private:
    int width;
    int height;
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {};
};
