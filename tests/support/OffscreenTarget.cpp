/*
 * Owns a framebuffer with a colour and a depth renderbuffer, and reads back what was drawn into
 * it. The reading methods bind the framebuffer again first, so other targets may be used in
 * between, and they leave it bound. They need the context that was current at construction.
 */
#include "support/OffscreenTarget.h"

OffscreenTarget::OffscreenTarget(int width, int height) : width(width), height(height) {
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

OffscreenTarget::~OffscreenTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, renderbuffers);
    glDeleteFramebuffers(1, &framebuffer);
}

bool OffscreenTarget::Complete() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

glm::ivec3 OffscreenTarget::PixelAt(int x, int y) const {
    // A read that fails leaves these zeros, so it shows as black.
    uint8_t rgba[4] = {};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

glm::vec3 OffscreenTarget::ColorAt(float x, float y) const {
    // Maps [-1, 1] to pixels: at width 200, x = -1 gives 0 and x = 0 gives 100. Both coordinates
    // must stay below 1, which would give 200, one past the last column.
    const glm::ivec3 rgb = PixelAt(static_cast<int>((x + 1) * 0.5f * width), static_cast<int>((y + 1) * 0.5f * height));
    return glm::vec3(rgb) / 255.0f;
}

std::vector<uint8_t> OffscreenTarget::ReadRgba() const {
    // Four bytes a pixel make each row a multiple of the default pack alignment of 4, so the rows
    // follow each other without padding.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}
