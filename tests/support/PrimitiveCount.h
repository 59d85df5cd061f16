#pragma once
#include <GL/glew.h>

#include <functional>

// The primitives that `draw` makes the current context generate, counted by a query.
// A query that leaves no result reads as the largest count, never as a plausible one.
GLuint PrimitivesGenerated(const std::function<void()>& draw);
