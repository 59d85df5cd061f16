#pragma once
#include <GL/glew.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/Console.h"

// A GL program with fixed attribute locations and a cache of uniform locations.
class ShaderProgram {
public:
    ShaderProgram();  // creates the program object
    ~ShaderProgram();
    ShaderProgram(ShaderProgram&& other) noexcept;
    ShaderProgram& operator=(ShaderProgram&& other) noexcept;
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Attaches the stages, binds the attribute locations and links.
    // On failure "[Linking] Error: " and the log are reported as an error.
    bool Link(const std::vector<GLuint>& stages, const std::vector<std::pair<GLuint, std::string>>& bindings,
              const Console& console = {});
    // Asks GL once per name, also for names the program lacks (-1).
    GLint UniformLocation(const std::string& uniformName);

    GLuint Name() const { return name; }

private:
    void DetachAll();

    GLuint name = 0;
    std::unordered_map<std::string, GLint> uniformCache;
    std::vector<GLuint> attachedStages;
};

// Builds a program from a vertex and a fragment file with the given attribute
// bindings; the stages are released after linking, so the program holds them alone.
// Names under "shaders/" are looked up as FindShaderFile says.
ShaderProgram BuildProgram(const std::string& vertexPath, const std::string& fragmentPath,
                           const std::vector<std::pair<GLuint, std::string>>& bindings, const Console& console = {});
