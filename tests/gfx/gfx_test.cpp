/*
 * Runs the shader, program, vertex array, texture and buffer holders against a real GL context and
 * asks GL itself what became of each name. The fixture opens the context, keeps the shader files a
 * test writes and checks after the test body that no GL error is left over. Stages are built
 * either from a file or from source text, then linked into programs whose attribute locations,
 * uniform cache and ownership are examined. Several checks depend on order: errors are drained
 * before a lookup is judged, and names are bound before GL is asked whether they are objects.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "gfx/GlHolders.h"
#include "gfx/ShaderProgram.h"
#include "gfx/ShaderStage.h"
#include "gfx/VertexArraySetup.h"
#include "support/GlContext.h"

namespace {

// The link and cache tests look up pos and mvp by name. Both must stay in use in main, since a
// linker may drop unused inputs and their location would then be -1.
const char* kVertex =
    "#version 330 core\nin vec3 pos;\nuniform mat4 mvp;\nvoid main() { gl_Position = mvp * vec4(pos, 1.0); }\n";
const char* kFragment = "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";

class Gfx : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no GL call runs without a context.
    void SetUp() override { ASSERT_TRUE(gl.Ok()) << "no GL context (run under xvfb-run)"; }
    // Runs while gl is still alive, before the fixture's destructor. A test that provokes GL
    // errors on purpose has to drain them before it ends, or it fails here.
    void TearDown() override { EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); }

    // The number of files written so far keeps names apart within a test, the process id between
    // test programs running at once. The temporary stream closes at the end of its statement, so
    // the text is on disk before the path is returned.
    std::string WriteFile(const std::string& text) {
        const std::string path = "/tmp/korvane-shader-" + std::to_string(getpid()) + "-" + std::to_string(files.size());
        std::ofstream(path) << text;
        files.push_back(path);
        return path;
    }
    ~Gfx() override {
        for (const auto& f : files) std::remove(f.c_str());
    }

    GlContext gl;
    std::vector<std::string> files;
};

// GL counts the terminating NUL in the source length, so the buffer is one character longer than
// the text. Cutting at the first NUL makes the result comparable with a plain string.
std::string CompiledSource(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    std::string source(static_cast<size_t>(length), '\0');
    glGetShaderSource(shader, length, nullptr, source.data());
    source.resize(source.find('\0') == std::string::npos ? source.size() : source.find('\0'));
    return source;
}

GLint CompileStatus(const ShaderStage& stage) {
    GLint status = GL_FALSE;
    glGetShaderiv(stage.Name(), GL_COMPILE_STATUS, &status);
    return status;
}

}  // namespace

TEST_F(Gfx, StageFromFileGetsOneNewlinePerLine) {
    // The last line has no newline of its own, and blank lines are kept.
    const std::string path = WriteFile("#version 330 core\r\n\nout vec4 c;\nvoid main() { c = vec4(1.0); }");
    ShaderStage stage(GL_FRAGMENT_SHADER, path);
    EXPECT_EQ(CompileStatus(stage), GL_TRUE);
    // The carriage return stays in the first line and the blank line survives; the only addition
    // is the newline after the last brace.
    EXPECT_EQ(CompiledSource(stage.Name()), "#version 330 core\r\n\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
}

TEST_F(Gfx, StageFallsBackToTheTextAsSource) {
    ShaderStage stage(GL_VERTEX_SHADER, kVertex);
    EXPECT_EQ(CompileStatus(stage), GL_TRUE);
    EXPECT_EQ(CompiledSource(stage.Name()), kVertex);
}

TEST_F(Gfx, CompileErrorsAreReportedAndFilesAreNotRetriedAsSource) {
    const std::string path = WriteFile("#version 330 core\nvoid main() { this is not glsl }\n");
    // The constructor compiles, so the capture has to start before the stage is built.
    testing::internal::CaptureStderr();
    ShaderStage broken(GL_FRAGMENT_SHADER, path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CompileStatus(broken), GL_FALSE);
    EXPECT_EQ(err.rfind("Hiba: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), 'H'), 1) << "reported once, not retried: " << err;
    // The file's text, not its path, was handed to the compiler.
    EXPECT_NE(CompiledSource(broken.Name()).find("not glsl"), std::string::npos);

    // A missing file: its path is compiled as source, which fails with the same report.
    testing::internal::CaptureStderr();
    ShaderStage missing(GL_VERTEX_SHADER, "shaders/does-not-exist.vert");
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Hiba: ", 0), 0u);
    EXPECT_EQ(CompiledSource(missing.Name()), "shaders/does-not-exist.vert");
}

TEST_F(Gfx, LinkBindsAttributesAndReportsErrors) {
    // Location 3 is asked for because a linker left to itself would hardly give a lone attribute
    // anything but 0; reading 3 back shows that the binding took place before the link.
    ShaderProgram program = BuildProgram(kVertex, kFragment, {{3, "pos"}});
    GLint linked = GL_FALSE;
    glGetProgramiv(program.Name(), GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(glGetAttribLocation(program.Name(), "pos"), 3);
    GLint attached = 0;
    glGetProgramiv(program.Name(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);

    ShaderProgram noFragment;
    ShaderStage vertex(GL_VERTEX_SHADER, kVertex);
    // The capture also takes in the compile report of badFragment, so the link report is searched
    // for anywhere in the text rather than at its start.
    testing::internal::CaptureStderr();
    ShaderStage badFragment(GL_FRAGMENT_SHADER, "#version 330 core\nout vec4 c;\nvoid main() { c = undefined; }\n");
    EXPECT_FALSE(noFragment.Link({vertex.Name(), badFragment.Name()}, {}));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Linking] Error: "), std::string::npos) << err;
}

TEST_F(Gfx, UniformCacheAsksGlOncePerName) {
    {
        ShaderProgram program = BuildProgram(kVertex, kFragment, {{0, "pos"}});
        const GLint mvp = program.UniformLocation("mvp");
        EXPECT_GE(mvp, 0);
        EXPECT_EQ(program.UniformLocation("missing"), -1);
        // With the program gone from GL, a lookup that reached GL would raise an error;
        // cached names must come back without one.
        glDeleteProgram(program.Name());
        // GL can hold several error flags and returns one per call, hence the loop. Only a clean
        // start lets the check below speak for the cached lookups alone.
        while (glGetError() != GL_NO_ERROR) {
        }
        EXPECT_EQ(program.UniformLocation("mvp"), mvp);
        // The answer -1 has to be cached like any other: asking GL again for a missing name would
        // raise an error here.
        EXPECT_EQ(program.UniformLocation("missing"), -1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        program.UniformLocation("never asked");  // this one does reach GL
        EXPECT_NE(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The holder's own delete of the name removed behind its back is harmless.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(Gfx, MovedFromHoldersReleaseNothing) {
    ShaderProgram first = BuildProgram(kVertex, kFragment, {{0, "pos"}});
    const GLuint programName = first.Name();
    ShaderProgram second = std::move(first);
    EXPECT_EQ(first.Name(), 0u);
    { ShaderProgram dropped = std::move(first); }  // destroying an empty holder touches nothing
    EXPECT_EQ(glIsProgram(programName), GL_TRUE);

    std::vector<ShaderProgram> programs;
    programs.push_back(std::move(second));
    // Two empty programs join the first. The vector has to reallocate for them, so the move
    // constructor runs on a live program, and the old element's destructor must not delete its
    // name.
    programs.resize(3);  // growing moves the first; its name survives
    EXPECT_EQ(programs[0].Name(), programName);
    EXPECT_EQ(glIsProgram(programName), GL_TRUE);
    EXPECT_GE(programs[0].UniformLocation("mvp"), 0);

    VertexArray array;
    const GLuint arrayName = array.Name();
    // A generated name counts as a vertex array for glIsVertexArray only once it has been bound.
    // Without this bind the checks below would read GL_FALSE whatever the holders did.
    glBindVertexArray(arrayName);
    glBindVertexArray(0);
    VertexArray moved = std::move(array);
    // The name now belongs to moved, so releasing the emptied holder must leave it alive; the
    // release through moved then deletes it.
    array.Release();
    EXPECT_EQ(glIsVertexArray(arrayName), GL_TRUE);
    moved.Release();
    EXPECT_EQ(glIsVertexArray(arrayName), GL_FALSE);

    Texture texture;
    const GLuint textureName = texture.Name();
    // Binding turns the name into a texture object. The inner scope below takes it over and ends
    // at once, so its destructor deletes the texture.
    glBindTexture(GL_TEXTURE_2D, textureName);
    { Texture taken = std::move(texture); }
    EXPECT_EQ(glIsTexture(textureName), GL_FALSE);
    EXPECT_EQ(texture.Name(), 0u);
}

// Release deletes the GL buffer only if something was uploaded, yet clears the holder's name in
// both cases. The empty buffer therefore outlives its holder and is deleted by hand here.
TEST_F(Gfx, BufferOfSizeZeroIsNotDeleted) {
    GpuBuffer empty;
    const GLuint emptyName = empty.Name();
    glBindBuffer(GL_ARRAY_BUFFER, emptyName);  // makes the name a buffer object
    empty.Release();
    EXPECT_EQ(empty.Name(), 0u);
    EXPECT_EQ(glIsBuffer(emptyName), GL_TRUE);
    glDeleteBuffers(1, &emptyName);

    GpuBuffer filled;
    const float data[4] = {1, 2, 3, 4};
    filled.Upload(GL_ARRAY_BUFFER, sizeof data, data, GL_STATIC_DRAW);
    EXPECT_EQ(filled.Size(), 16u);
    const GLuint filledName = filled.Name();
    filled.Release();
    EXPECT_EQ(filled.Size(), 0u);
    EXPECT_EQ(glIsBuffer(filledName), GL_FALSE);
}

TEST_F(Gfx, SetupVertexArrayPointsEachAttributeAtItsBuffer) {
    GpuBuffer positions;
    GpuBuffer values;
    const float p[6] = {0, 0, 0, 1, 1, 1};
    positions.Upload(GL_ARRAY_BUFFER, sizeof p, p, GL_STATIC_DRAW);
    // Only the first two floats of p, 8 bytes, go into this buffer.
    values.Upload(GL_ARRAY_BUFFER, 8, p, GL_STATIC_DRAW);
    VertexArray array;
    // Attribute 0 reads three floats per vertex, 12 bytes apart; attribute 1 reads one float every
    // 4 bytes and starts at byte 4, past the first value. The offset differs from 0 so that one
    // left out would show in the check below.
    SetupVertexArray(array, {{0, 3, GL_FLOAT, GL_FALSE, 12, 0, positions}, {1, 1, GL_FLOAT, GL_FALSE, 4, 4, values}});

    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), array.Name());
    GLint buffer = 0, size = 0, stride = 0, enabled = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    void* offset = nullptr;
    glGetVertexAttribPointerv(1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
    EXPECT_EQ(static_cast<GLuint>(buffer), values.Name());
    EXPECT_EQ(size, 1);
    EXPECT_EQ(stride, 4);
    EXPECT_EQ(enabled, GL_TRUE);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), 4u);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(static_cast<GLuint>(buffer), positions.Name());

    VertexArray bare;
    SetupVertexArray(bare, {});  // an empty list only binds
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), bare.Name());
    glBindVertexArray(0);
}
