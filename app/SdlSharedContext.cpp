#include "app/SdlSharedContext.h"

namespace {

class SdlSharedContext : public SharedGlContext {
public:
    SdlSharedContext(SDL_Window* window, SDL_GLContext context) : window(window), context(context) {}
    ~SdlSharedContext() override { SDL_GL_DeleteContext(context); }
    SdlSharedContext(const SdlSharedContext&) = delete;
    SdlSharedContext& operator=(const SdlSharedContext&) = delete;

    bool MakeCurrent() override { return SDL_GL_MakeCurrent(window, context) == 0; }
    // SDL keeps per-thread state (the current context, the last error) that it frees only
    // for its own threads: this one is not.
    void Release() override {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_TLSCleanup();
    }

private:
    SDL_Window* window;
    SDL_GLContext context;
};

}  // namespace

std::unique_ptr<SharedGlContext> MakeSdlSharedContext(SDL_Window* window) {
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    if (window == nullptr || current == nullptr) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext made = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    // Creating a context makes it current: the frame thread's comes back.
    SDL_GL_MakeCurrent(window, current);
    if (made == nullptr) return nullptr;
    return std::make_unique<SdlSharedContext>(window, made);
}
