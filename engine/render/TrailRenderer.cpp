/*
 * Records a node's path as a list of points, oldest first, for the renderer to draw. The component
 * joins the renderer on creation and leaves it on destruction; the destructor removes it too, so
 * no dangling pointer remains if OnDestroy never ran.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>

#include "engine/render/MaterialFields.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"

namespace engine {

TrailRenderer::~TrailRenderer() {
    Renderer::Remove(this);
}

void TrailRenderer::OnCreate() {
    Renderer::Add(this);
}

void TrailRenderer::OnDestroy() {
    Renderer::Remove(this);
}

void TrailRenderer::Track(glm::vec3 position) {
    // The newest point follows the node; a new one is fixed once it is far enough from the last.
    if (points.size() < 2) {
        points.push_back(position);
        // The first call stores the position twice: a fixed start and a tip that moves.
        if (points.size() == 1) points.push_back(position);
        return;
    }
    glm::vec3 fixed = points[points.size() - 2];
    float d = glm::length(position - fixed);
    points.back() = position;
    // With a spacing of 0.25, a node at 0, 0.1, then 0.3 gives {0, 0}, {0, 0.1}, then {0, 0.3,
    // 0.3}.
    if (d >= minVertexDistance) points.push_back(position);
    size_t limit = static_cast<size_t>(std::max(maxPoints, 2));
    if (points.size() > limit)
        points.erase(points.begin(), points.begin() + static_cast<long>(points.size() - limit));
}

IRONHULL_REGISTER_COMPONENT(TrailRenderer, [](TrailRenderer& c, FieldReader& f) {
    ReadRenderEnabled(c, f);
    f("width", c.width)("minVertexDistance", c.minVertexDistance)("maxPoints", c.maxPoints)("material",
                                                                                            c.material);
    f.Color("headColor", c.headColor);
    f.Color("tailColor", c.tailColor);
});

} // namespace engine
