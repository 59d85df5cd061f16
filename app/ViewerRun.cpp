/*
 * Takes the viewer from an SDL window to a running frame loop and back. Each part needs the one
 * before it: the window carries the GL context, GLEW loads its functions, then come the
 * user-interface layer and the application. Local holders own them, so an early return destroys
 * what exists so far in reverse order. Start-up failures return 1, and leaving the loop returns 0.
 */
#include "app/ViewerRun.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/GLDebugCallback.h"
#include "app/SdlHolders.h"
#include "app/SdlSharedContext.h"
#include "app/VideoStart.h"
#include "app/ViewerApp.h"

namespace {

// Must run before SDL_CreateWindow, because SDL picks the window's pixel format from these values.
// Version 3.3 matches the "#version 330" given to the user-interface layer.
void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // Mesa hands out a core context only when a version is asked for.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 32);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}

// Does nothing on a context without the debug flag. GL keeps the address of console, so the
// console must outlive the context; synchronous output runs the callback inside the GL call that
// caused it.
void EnableDebugOutput(const Console& console) {
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    if ((flags & GL_CONTEXT_FLAG_DEBUG_BIT) == 0) return;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
    glDebugMessageCallback(GLDebugCallback, &console);
}

void RunFrameLoop(SDL_Window* window, ViewerApp& app) {
    bool quit = false;
    bool firstFrame = true;
    uint32_t lastTick = 0;
    while (!quit) {
        for (SDL_Event event; SDL_PollEvent(&event);) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            app.HandleEvent(event, quit);
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        app.ApplyClearColor();

        // The clock starts here, so the time spent loading before the loop does not reach the
        // camera as one large first step.
        if (firstFrame) {
            lastTick = SDL_GetTicks();
            firstFrame = false;
        }
        const uint32_t ticks = SDL_GetTicks();
        app.AdvanceCamera(static_cast<float>(ticks - lastTick) / 1000.0f);
        lastTick = SDL_GetTicks();
        app.Update();

        app.Draw();
        // Must follow Draw, whose culling decides whether the map credit is shown, and come before
        // ImGui::Render, which ends the interface's frame.
        app.SubmitInterface();
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // The back buffer's content is undefined after a swap, so the picture has to be taken
        // first.
        app.TakeRequestedScreenshot();
        SDL_GL_SwapWindow(window);
    }
}

// The user-interface layer on the window's context; shut down before the context goes.
class UiLayer {
public:
    // Both backends work on the current ImGui context, so it is created first and, in the
    // destructor, destroyed last.
    UiLayer(SDL_Window* window, SDL_GLContext context) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui_ImplSDL2_InitForOpenGL(window, context);
        ImGui_ImplOpenGL3_Init("#version 330");
    }
    ~UiLayer() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    UiLayer(const UiLayer&) = delete;
    UiLayer& operator=(const UiLayer&) = delete;
};

}  // namespace

int RunViewer(int argc, const char* const argv[], const Console& console) {
    if (!StartVideo(console)) return 1;
    SetContextAttributes();
    const SdlWindow window(SDL_CreateWindow("Hello SDL&OpenGL!", 100, 100, 640, 480,
                                            SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE));
    if (!window) {
        console.Line(std::string("[Window creation] Error while initializing SDL: ") + SDL_GetError());
        return 1;
    }
    const SdlGlContext context(SDL_GL_CreateContext(window.get()));
    if (!context) {
        console.Line(std::string("[OGL context creation] Error while initializing SDL") + SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(1);
    // Has to be set before glewInit: GLEW then also fetches entry points of extensions it does not
    // find listed, as can happen on a core context.
    glewExperimental = GL_TRUE;
    const GLenum glewResult = glewInit();
    // GLEW on a core context may leave a harmless GL_INVALID_ENUM behind.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (glewResult != GLEW_OK) {
        console.Line("[GLEW] Error while init!");
        return 1;
    }

    // A failed query leaves its variable alone, so both still being -1 afterwards means there is
    // no usable context.
    GLint major = -1;
    GLint minor = -1;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    console.Line("Running OpenGL " + std::to_string(major) + "." + std::to_string(minor));
    if (major == -1 && minor == -1) {
        console.Line(
            "[OGL context creation] Could not create OGL context! SDL_GL_SetAttribute(...) calls may have wrong "
            "settings.");
        return 1;
    }
    const std::string title = "OpenGL " + std::to_string(major) + "." + std::to_string(minor);
    SDL_SetWindowTitle(window.get(), title.c_str());
    EnableDebugOutput(console);

    const UiLayer ui(window.get(), context.get());
    // A configuration that cannot be used ends the start-up here: the layer, the
    // context and the window then go in reverse order.
    std::unique_ptr<ViewerApp> started;
    try {
        started = std::make_unique<ViewerApp>(argc, argv, console);
    } catch (const ArgsParserException& error) {
        console.Error(error.Message());
        return 1;
    }
    ViewerApp& app = *started;
    if (!app.Init([&window] { return MakeSdlSharedContext(window.get()); })) {
        // The views are released first, while the context is still current.
        app.ReleaseParts();
        if (!app.MapLoadFailed()) console.Line("[app.Init] Error while app init!");
        return 1;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.get(), &width, &height);
    // The window may not have the 640 by 480 asked for, so its real size is applied before the
    // first frame.
    app.Resize(width, height);

    RunFrameLoop(window.get(), app);

    // The destructor of ViewerApp calls ReleaseParts again; by then the pointers are null and that
    // second call does nothing.
    app.ReleaseParts();
    return 0;
}
