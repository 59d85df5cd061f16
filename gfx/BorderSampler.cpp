/*
 * Sets up filtering, wrapping and border colour on a fresh sampler object, then returns the holder
 * that owns it.
 */
#include "gfx/BorderSampler.h"

Sampler BorderSampler(const std::array<float, 4>& border) {
    Sampler sampler;
    // No mipmap filter, so a texture with only its base level can be sampled.
    glSamplerParameteri(sampler.Name(), GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler.Name(), GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler.Name(), GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glSamplerParameteri(sampler.Name(), GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glSamplerParameterfv(sampler.Name(), GL_TEXTURE_BORDER_COLOR, border.data());
    return sampler;
}
