/*
 * Runs a draw callback inside an OpenGL query and blocks until the count is ready.
 */
#include "support/PrimitiveCount.h"

GLuint PrimitivesGenerated(const std::function<void()>& draw) {
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    // The callback must not begin a query on this target itself.
    draw();
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = ~0u;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    glDeleteQueries(1, &query);
    return primitives;
}
