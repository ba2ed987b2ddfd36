/*
 * Opens the game window with a GL context, follows its size and fullscreen state, and ends each
 * frame with the swap. Open publishes the object as the current window, which the static calls act
 * on, and Close undoes whatever part of Open was reached. Screenshot requests and the F11 key only
 * leave a note; Present carries them out, screenshots before the swap and the fullscreen switch
 * after it. A player closing the window clears isOpen alone, so the window and context stay usable
 * until Close.
 */
#include "engine/render/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/DriverAllocations.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// Not owned: set at the end of a successful Open and cleared by that window's Close.
Window* current = nullptr;

bool DriverWasAskedFor() {
    const char* env = std::getenv("SDL_VIDEODRIVER");
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // A variable or hint that is set but empty does not count as asking.
    return (env && *env) || (hint && *hint);
}
} // namespace

Window::~Window() {
    Close();
}

Window* Window::Current() {
    return current;
}

bool Window::IsOpen() {
    return current && current->isOpen;
}

bool Window::Open(const WindowOptions& options) {
    // A second call on an existing window ignores its options. It returns false if the player has
    // closed the window but Close has not run yet.
    if (window) return isOpen;
    DriverAllocations driver;
    isFullscreen = options.isFullscreen;
    hasVsync = options.hasVsync;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Write(std::string("engine: no display available (") + SDL_GetError() +
                       "); run with --headless, or set SDL_VIDEODRIVER=offscreen to draw without a display");
            return false;
        }
        // Close shuts the video subsystem down only if this window started it, so video started by
        // other code keeps running.
        ownsVideo = true;
    }
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    const std::string driverName = videoDriver ? videoDriver : "";
    // SDL falls back to a display-less driver by itself; a player would get a window nobody can see.
    if ((driverName == "offscreen" || driverName == "dummy") && !DriverWasAskedFor()) {
        Log::Write("engine: no display available (SDL offers only the \"" + driverName +
                   "\" video driver); run with --headless, or set SDL_VIDEODRIVER=offscreen to draw without "
                   "a display");
        Close();
        return false;
    }
    if (driverName == "dummy") {
        Log::Write("engine: the \"dummy\" video driver has no OpenGL; use SDL_VIDEODRIVER=offscreen instead");
        Close();
        return false;
    }

    auto create = [&](bool gles) {
        // SDL keeps GL attributes between calls, so the second attempt would inherit those of the
        // first. They must be set before the window is created, as SDL uses them to choose its
        // pixel format.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                            gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.isResizable) flags |= SDL_WINDOW_RESIZABLE;
        if (options.isFullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.width, 1), std::max(options.height, 1), flags);
        if (!window) return false;
        context = SDL_GL_CreateContext(window);
        if (!context) {
            // The window was made for this profile's attributes, so it goes too, and the other
            // attempt starts with a new one.
            SDL_DestroyWindow(window);
            window = nullptr;
            return false;
        }
        isGles = gles;
        return true;
    };
    const bool first = options.isGlesPreferred;
    // By default this tries 3.3 core, then ES 3.0; with isGlesPreferred the order is reversed. The
    // second attempt runs only if the first failed.
    if (!create(first) && !create(!first)) {
        Log::Write(std::string("engine: no OpenGL 3.3 or ES 3.0 context could be made: ") + SDL_GetError());
        Close();
        return false;
    }
    // glGetString and the swap interval both need a current context, so this comes before them.
    SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    glVersion = version ? version : "";
    SetVsync(hasVsync);
    isOpen = true;
    current = this;
    // SDL now holds a raw pointer to this object. Close has to remove the watch with the same
    // function and pointer before the object goes away.
    SDL_AddEventWatch(&Window::Watch, this);
    isWatching = true;
    RefreshSize();
    return true;
}

// Can be called repeatedly or after a partly failed Open, since each step checks what exists and
// then resets it. The order matters: the renderer is told while the context still lives, the
// context goes before its window, and the video subsystem goes last. Screenshots not yet written
// are dropped.
void Window::Close() {
    if (window) Renderer::WindowClosing(*this);
    DriverAllocations driver;
    if (isWatching) SDL_DelEventWatch(&Window::Watch, this);
    isWatching = false;
    isFullscreenToggleDue = false;
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
    if (window) SDL_DestroyWindow(window);
    context = nullptr;
    window = nullptr;
    isOpen = false;
    pendingScreenshots.clear();
    if (current == this) current = nullptr;
    if (ownsVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo = false;
    }
}

void Window::HandleEvent(const SDL_Event& event) {
    Window* w = current;
    if (!w || !w->window || event.type != SDL_WINDOWEVENT) return;
    // SDL reports events for every window of the process; those of other windows must not resize
    // or close this one.
    if (event.window.windowID != SDL_GetWindowID(w->window)) return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        w->RefreshSize();
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // Nothing is destroyed here, in the middle of event handling; the flag and World::Quit
        // only ask the app to end.
        w->isOpen = false;
        World::Quit();
        break;
    default:
        break;
    }
}

int Window::Watch(void* self, SDL_Event* event) {
    Window* w = static_cast<Window*>(self);
    if (event->type == SDL_QUIT) {
        w->isOpen = false;
    } else if (event->type == SDL_KEYDOWN && event->key.keysym.sym == SDLK_F11 && !event->key.repeat) {
        // Flipping instead of setting means two presses before the next present cancel out. Key
        // repeats are skipped, so holding F11 switches once.
        w->isFullscreenToggleDue = !w->isFullscreenToggleDue;
    }
    // SDL ignores the return value of an event watch, so the event still reaches the queue.
    return 1;
}

// True means the request was queued, not that the file was written; a failed write shows up only
// in the log.
bool Window::SaveScreenshot(const std::string& path) {
    Window* w = current;
    if (!w || !w->window) return false;
    w->pendingScreenshots.push_back(path);
    return true;
}

void Window::ToggleFullscreen() {
    if (!window) return;
    isFullscreen = !isFullscreen;
    if (SDL_SetWindowFullscreen(window, isFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Write(std::string("engine: fullscreen switch failed: ") + SDL_GetError());
        // The switch did not happen, so the flag goes back to match the real window.
        isFullscreen = !isFullscreen;
    }
    RefreshSize();
}

void Window::SetVsync(bool on) {
    hasVsync = on;
    // If the driver refuses vsync, HasVsync() reports false; a failure to turn it off is ignored.
    // Without a window only the flag changes, and Open replaces it with its own option.
    if (window && SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on) hasVsync = false;
}

void Window::RefreshSize() {
    if (!window) return;
    int w = 0, h = 0;
    // Asks for pixels rather than window units, because the two differ on a high-DPI display.
    SDL_GL_GetDrawableSize(window, &w, &h);
    // A minimised window reports zero; Screen keeps the last real size then.
    if (w > 0 && h > 0) {
        drawableWidth = w;
        drawableHeight = h;
    }
    Screen::SetSize(w, h);
}

// Without a window the result is a plain white image of the last known size. Otherwise the call
// leaves framebuffer 0 bound and the pack alignment at 1, so later GL code must not count on its
// earlier values.
std::shared_ptr<Texture> Window::ReadBackBuffer() const {
    const int w = std::max(drawableWidth, 1), h = std::max(drawableHeight, 1);
    auto texture = std::make_shared<Texture>(w, h);
    texture->SetName("screenshot");
    if (!window) return texture;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows come without padding, whatever alignment was set before, which the stride below relies
    // on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    auto& out = texture->MutablePixels();
    const size_t stride = static_cast<size_t>(w) * 4;
    // GL gives the bottom row first; a screenshot is opaque whatever the alpha left behind.
    for (int y = 0; y < h; ++y) {
        // At a height of 720, output row 0 is taken from GL row 719 and output row 719 from GL row
        // 0.
        std::copy_n(rows.data() + static_cast<size_t>(h - 1 - y) * stride, stride,
                    out.data() + static_cast<size_t>(y) * stride);
        for (size_t x = 3; x < stride; x += 4)
            out[static_cast<size_t>(y) * stride + x] = 255;
    }
    texture->MarkDirty();
    return texture;
}

void Window::WritePendingScreenshots() {
    if (pendingScreenshots.empty()) return;
    // One read-back serves every queued path, so several requests in a frame get the same picture.
    std::shared_ptr<Texture> shot = ReadBackBuffer();
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(shot->MutablePixels().data(), shot->Width(), shot->Height(), 32,
                                           shot->Width() * 4, SDL_PIXELFORMAT_ABGR8888);
    for (const std::string& path : pendingScreenshots) {
        // One bad path does not stop the others, and the list is cleared afterwards, so failed
        // writes are not tried again.
        if (!surface || IMG_SavePNG(surface, path.c_str()) != 0)
            Log::Write("engine: screenshot \"" + path + "\" could not be written: " + SDL_GetError());
    }
    if (surface) SDL_FreeSurface(surface);
    pendingScreenshots.clear();
}

void Window::Present() {
    if (!window) return;
    // Must come before the swap, after which the contents of the back buffer are undefined.
    WritePendingScreenshots();
    {
        DriverAllocations driver;
        SDL_GL_SwapWindow(window);
    }
    // After the swap, so this frame's screenshots and picture keep the size they were drawn at.
    if (isFullscreenToggleDue) {
        isFullscreenToggleDue = false;
        ToggleFullscreen();
    }
}

} // namespace engine
