#pragma once

namespace engine {

// The drawable size in pixels. A minimised (zero-size) window keeps the last non-zero size, because
// game code divides by it.
class Screen {
public:
    static int Width() { return width; }
    static int Height() { return height; }
    static void SetSize(int w, int h) {
        if (w > 0) width = w;
        if (h > 0) height = h;
    }
    static void Reset() {
        width = 1280;
        height = 720;
    }

private:
    static inline int width = 1280;
    static inline int height = 720;
};

} // namespace engine
