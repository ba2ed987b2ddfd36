#pragma once

#include <memory>
#include <string>

namespace engine {
class Camera;
class RenderTexture;
class Texture;
} // namespace engine

namespace game {

// Screenshots taken during play.
class ScreenCapture {
public:
    // The texture the icon is loaded from; it may be missing, which gives no picture.
    static inline std::string iconPath = "icon";

    // Renders `cam` once into `rt`, first making `rt` (the screen's size divided by `sizeDeduction`,
    // 16-bit depth) when there is none. `rt` is the caller's own reference: a kept screenshot is
    // drawn over rather than replaced.
    static void SetRenderTexture(std::shared_ptr<engine::RenderTexture>& rt, engine::Camera* cam, int sizeDeduction);
    // The game's icon, the stand-in share image; null when there is none.
    static std::shared_ptr<engine::Texture> GetDefaultTex();
    // A new readable copy of the render texture's pixels.
    static std::shared_ptr<engine::Texture> GetRTPixels(engine::RenderTexture& rt);
    // The screenshot's pixels when one is kept, else the icon.
    static std::shared_ptr<engine::Texture>
    GetFinalScreenshot(const std::shared_ptr<engine::RenderTexture>& rt);
    // Frees the render texture and clears the reference.
    static void ReleaseRT(std::shared_ptr<engine::RenderTexture>& rt);
};

} // namespace game
