/*
 * Creates a shader object and compiles it from a file, or from the text itself when that names no
 * file that opens. The constructor tries LoadShaderFile first, and both routes end in
 * CompileShaderSource, which reports a failed compile to the console.
 */
#include "gfx/ShaderStage.h"

#include <fstream>
#include <vector>

ShaderStage::ShaderStage(GLenum stageType, const std::string& text, const Console& console)
    : name(glCreateShader(stageType)) {
    // False means either that the file did not open or that it did not compile; opening it again
    // below tells the two apart.
    if (LoadShaderFile(*this, text, console)) return;
    // A file that opened but failed to compile is not retried as source.
    std::ifstream file(text);
    if (!file.is_open()) CompileShaderSource(*this, text, console);
}

ShaderStage::~ShaderStage() {
    if (name != 0) glDeleteShader(name);
    name = 0;
}

bool LoadShaderFile(const ShaderStage& stage, const std::string& path, const Console& console) {
    std::ifstream file(path);
    if (!file.is_open()) return false;
    std::string source;
    for (std::string line; std::getline(file, line);) {
        source += line;
        source += '\n';
    }
    file.close();
    return CompileShaderSource(stage, source, console) != 0;
}

GLuint CompileShaderSource(const ShaderStage& stage, const std::string& source, const Console& console) {
    const GLuint shader = stage.Name();
    const char* text = source.c_str();
    // With null lengths GL reads the source up to its terminating NUL.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);

    GLint compiled = GL_FALSE;
    GLint logLength = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (compiled == GL_TRUE) return shader;

    std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    console.Error("Hiba: " + std::string(log.data()));
    // Only the return value is 0: the stage keeps its shader object and name.
    return 0;
}
