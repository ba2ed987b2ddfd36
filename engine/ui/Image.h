#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Texture;

// A coloured rectangle, or a texture tinted by the colour, filling its element's rectangle. A
// disabled image is not drawn.
class Image : public Component {
public:
    glm::vec4 color{1.f};
    // The picture; null draws a flat rectangle of `color`. Data names it by texture path.
    std::shared_ptr<Texture> texture;
    // Part of the texture shown: u0, v0, u1, v1 with v0 the top row.
    glm::vec4 uv{0.f, 0.f, 1.f, 1.f};
    // Swallows pointers that reach it, so controls below it (also on lower canvases) do not get
    // them. Off by default: only controls take part in hit tests.
    bool blocksPointer = false;

    const glm::vec4& Color() const { return color; }
    void SetColor(const glm::vec4& c) { color = c; }
    const std::shared_ptr<Texture>& GetTexture() const { return texture; }
    // The whole texture, as a sprite made from it shows it.
    void SetTexture(std::shared_ptr<Texture> t);
};

} // namespace engine
