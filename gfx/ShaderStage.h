#pragma once
#include <GL/glew.h>

#include <string>

#include "console/Console.h"

// One compiled GL shader object. The text names a file under the working
// directory; only when no such file can be opened is it compiled as GLSL itself.
class ShaderStage {
public:
    ShaderStage(GLenum stageType, const std::string& text, const Console& console = {});
    ~ShaderStage();
    ShaderStage(const ShaderStage&) = delete;
    ShaderStage& operator=(const ShaderStage&) = delete;

    GLuint Name() const { return name; }

private:
    GLuint name = 0;
};

// Reads the file line by line, each line followed by one newline, and compiles it.
// False when the file cannot be opened or does not compile.
bool LoadShaderFile(const ShaderStage& stage, const std::string& path, const Console& console = {});
// Compiles the source; the stage's name on success, 0 on failure ("Hiba: " and the log
// reported as an error).
GLuint CompileShaderSource(const ShaderStage& stage, const std::string& source, const Console& console = {});
