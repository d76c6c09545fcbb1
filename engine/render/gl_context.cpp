/*
 * Opens an SDL window with an OpenGL context that is current on return, and ties both to one
 * owning object whose destructor releases them. If another context has been made current since,
 * make_current() has to run before further GL calls meant for this one.
 */
#include "engine/render/gl_context.h"

#include <SDL.h>

namespace virla {

GlContext::~GlContext() {
    // The context goes before the window it was made on; either may still be null when create()
    // gives up halfway.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
}

std::unique_ptr<GlContext> GlContext::create(int width, int height, bool visible, const std::string& title,
                                             std::string* error, bool es) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    // The attributes have to be set before the window is created, since SDL chooses its pixel
    // format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE : SDL_WINDOW_HIDDEN);
    std::unique_ptr<GlContext> c(new GlContext());
    c->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!c->window_) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    c->context_ = SDL_GL_CreateContext(c->window_);
    if (!c->context_) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(c->window_, c->context_);
    return c;
}

void GlContext::make_current() { SDL_GL_MakeCurrent(window_, context_); }
void GlContext::swap() { SDL_GL_SwapWindow(window_); }
void GlContext::set_vsync(bool on) { SDL_GL_SetSwapInterval(on ? 1 : 0); }

}  // namespace virla
