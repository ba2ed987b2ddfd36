#include "engine/render/ScreenDraw.h"

#include "engine/render/Texture.h"

namespace engine {

namespace {
std::vector<ScreenQuad>& Quads() {
    static std::vector<ScreenQuad> quads;
    return quads;
}
} // namespace

void ScreenDraw::Queue(ScreenQuad quad) {
    Quads().push_back(std::move(quad));
}

const std::vector<ScreenQuad>& ScreenDraw::Queued() {
    return Quads();
}

// Keeps the capacity: the queue fills up to about the same size every frame.
void ScreenDraw::Clear() {
    Quads().clear();
}

} // namespace engine
