/*
 * Holds the screen quads queued for drawing in one process-wide list, and splits an ordered view
 * of them into runs that a single draw can cover.
 */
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

ScreenDraw::DrawGroup ScreenDraw::GroupFrom(std::span<const ScreenQuad* const> ordered, size_t first) {
    DrawGroup g;
    g.end = first;
    if (first >= ordered.size()) return g;
    const glm::vec4 clip = ordered[first]->clip;
    for (; g.end < ordered.size(); ++g.end) {
        const ScreenQuad& q = *ordered[g.end];
        if (q.clip != clip) break;
        const Texture* t = q.texture.get();
        // An untextured quad joins any group, and the first texture met becomes the group's. Under
        // one clip, the textures none, A, none, B give a group that ends at index 3.
        if (!t || t == g.texture) continue;
        if (g.texture) break;
        g.texture = t;
    }
    return g;
}

int ScreenDraw::DrawCount(std::span<const ScreenQuad* const> ordered) {
    int draws = 0;
    for (size_t i = 0; i < ordered.size(); i = GroupFrom(ordered, i).end)
        ++draws;
    return draws;
}

} // namespace engine
