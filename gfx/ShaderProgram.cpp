/*
 * Owns a GL program from creation to deletion and builds it from two shader texts. BuildProgram
 * resolves each text to a path, compiles both stages and passes their names to Link, which
 * attaches them, fixes the attribute locations and links. Failures go to the console, and
 * BuildProgram returns its program whether or not the link succeeded.
 */
#include "gfx/ShaderProgram.h"

#include "gfx/ShaderLookup.h"
#include "gfx/ShaderStage.h"

ShaderProgram::ShaderProgram() : name(glCreateProgram()) {}

// A moved-from program has the name 0, so nothing is detached or deleted for it.
ShaderProgram::~ShaderProgram() {
    DetachAll();
    if (name != 0) glDeleteProgram(name);
    name = 0;
}

ShaderProgram::ShaderProgram(ShaderProgram&& other) noexcept
    : name(std::exchange(other.name, 0)),
      uniformCache(std::move(other.uniformCache)),
      attachedStages(std::move(other.attachedStages)) {
    // The standard leaves a moved-from container in an unspecified state, so both are emptied
    // explicitly.
    other.uniformCache.clear();
    other.attachedStages.clear();
}

ShaderProgram& ShaderProgram::operator=(ShaderProgram&& other) noexcept {
    if (this != &other) {
        // The old program must let go of its stages and be deleted before its name is overwritten,
        // or nothing could reach it any more.
        DetachAll();
        if (name != 0) glDeleteProgram(name);
        name = std::exchange(other.name, 0);
        uniformCache = std::move(other.uniformCache);
        attachedStages = std::move(other.attachedStages);
        other.uniformCache.clear();
        other.attachedStages.clear();
    }
    return *this;
}

void ShaderProgram::DetachAll() {
    if (name == 0) return;
    for (GLuint stage : attachedStages) glDetachShader(name, stage);
}

bool ShaderProgram::Link(const std::vector<GLuint>& stages, const std::vector<std::pair<GLuint, std::string>>& bindings,
                         const Console& console) {
    DetachAll();
    for (GLuint stage : stages) {
        glAttachShader(name, stage);
        attachedStages.push_back(stage);
    }
    // GL applies attribute bindings at the next link, so they have to come before glLinkProgram.
    for (const auto& [location, attribute] : bindings) glBindAttribLocation(name, location, attribute.c_str());
    if (name == 0) return false;

    glLinkProgram(name);
    GLint linked = GL_FALSE;
    GLint logLength = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    glGetProgramiv(name, GL_INFO_LOG_LENGTH, &logLength);
    if (linked == GL_TRUE) return true;

    // At least one character, so that the buffer is valid even when GL reports no log. The text is
    // later cut at the first NUL, which drops the terminator counted in the length.
    std::string log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
    glGetProgramInfoLog(name, static_cast<GLsizei>(log.size()), nullptr, log.data());
    // The log ends with its own line end.
    std::string text = "[Linking] Error: " + std::string(log.c_str());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    console.Error(text);
    return false;
}

// The location -1 is cached like any other, so a missing name costs one query too.
GLint ShaderProgram::UniformLocation(const std::string& uniformName) {
    auto found = uniformCache.find(uniformName);
    if (found != uniformCache.end()) return found->second;
    const GLint location = glGetUniformLocation(name, uniformName.c_str());
    uniformCache.emplace(uniformName, location);
    return location;
}

namespace {

// A "shaders/..." name becomes the file found for it. One that is found nowhere is
// named on one line and becomes its first candidate, which does not exist: the stage
// then compiles that name as source, and its compile report follows.
std::string StageText(const std::string& text, const Console& console) {
    if (text.rfind("shaders/", 0) != 0) return text;
    const ShaderLookup lookup = FindShaderFile(text);
    if (!lookup.path.empty()) return lookup.path;
    std::string tried;
    for (const std::string& candidate : lookup.tried) tried += (tried.empty() ? "" : ", ") + candidate;
    console.Error("[Shader] " + text + " not found; looked for " + tried);
    // The list holds at least one candidate whichever way it was built, so front() is valid.
    return lookup.tried.front();
}

}  // namespace

ShaderProgram BuildProgram(const std::string& vertexPath, const std::string& fragmentPath,
                           const std::vector<std::pair<GLuint, std::string>>& bindings, const Console& console) {
    ShaderProgram program;
    ShaderStage vertex(GL_VERTEX_SHADER, StageText(vertexPath, console), console);
    ShaderStage fragment(GL_FRAGMENT_SHADER, StageText(fragmentPath, console), console);
    // Both stages must still exist here. Their destructors run on return, but GL keeps a deleted
    // shader alive while it is attached to a program.
    program.Link({vertex.Name(), fragment.Name()}, bindings, console);
    return program;
}
