#pragma once

#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace engine {

class Texture;

struct WindowOptions {
    std::string title = "Ironhull";
    int width = 1280;
    int height = 720;
    bool isFullscreen = false;
    bool isResizable = true;
    bool hasVsync = true;
    // Tries the ES 3.0 context first, as phones get it; for checking that path on a desktop.
    bool isGlesPreferred = false;
};

// The game's one window and its GL context: a 3.3 core context, or an ES 3.0 one where the driver
// offers no core profile. Without a display it refuses to open unless a display-less video driver
// (SDL_VIDEODRIVER=offscreen) was asked for explicitly, so a player never gets an invisible window.
//
// There is only ever one window, so the calls that the event pump, the app loop and the screenshot
// code make (HandleEvent, IsOpen, SaveScreenshot) are static and act on the current one.
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window();

    // False (and an "engine: " log line saying why) when no window or context could be made.
    bool Open(const WindowOptions& options = {});
    void Close();

    // The open window, or null.
    static Window* Current();
    // False once the player closed the window (or none is open).
    static bool IsOpen();
    // Resizes and the close button; every other event is ignored, so the pump may pass anything.
    // F11 (fullscreen) and SDL_QUIT are seen without it: the window watches SDL's event stream for
    // them, since the pump hands keys to Input.
    static void HandleEvent(const SDL_Event& event);
    // Writes the next presented frame to a PNG file; it is read back just before that frame's swap.
    // False when no window is open.
    static bool SaveScreenshot(const std::string& path);

    void ToggleFullscreen();
    bool IsFullscreen() const { return isFullscreen; }
    void SetVsync(bool on);
    bool HasVsync() const { return hasVsync; }
    bool IsGles() const { return isGles; }
    int DrawableWidth() const { return drawableWidth; }
    int DrawableHeight() const { return drawableHeight; }
    const std::string& GlVersion() const { return glVersion; }
    SDL_Window* Handle() const { return window; }

    // The back buffer as it is now, rows top to bottom. Only meaningful between drawing and the swap.
    std::shared_ptr<Texture> ReadBackBuffer() const;
    // Writes pending screenshots, then swaps. The renderer calls this once per frame.
    void Present();
    // Re-reads the drawable size into Screen (after a resize or a fullscreen switch).
    void RefreshSize();

private:
    static int Watch(void* self, SDL_Event* event);
    void WritePendingScreenshots();

    SDL_Window* window = nullptr;
    void* context = nullptr;
    bool isOpen = false;
    bool isFullscreen = false;
    bool hasVsync = true;
    bool isGles = false;
    bool ownsVideo = false;
    bool isWatching = false;
    // Set by the event watch, applied at the next present, outside SDL's event dispatch.
    bool isFullscreenToggleDue = false;
    int drawableWidth = 0;
    int drawableHeight = 0;
    std::string glVersion;
    std::vector<std::string> pendingScreenshots;
};

} // namespace engine
