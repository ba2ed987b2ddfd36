/*
 * Lists the line with the Renderer while it exists, guards access to its two end points and reads
 * its fields from data.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/BlockRecycler.h"
#include "engine/render/MaterialFields.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"

namespace engine {

LineRenderer::~LineRenderer() {
    Renderer::Remove(this);
}

void LineRenderer::OnCreate() {
    Renderer::Add(this);
}

void LineRenderer::OnDestroy() {
    Renderer::Remove(this);
}

void LineRenderer::SetPosition(int index, glm::vec3 position) {
    if (index == 0 || index == 1) positions[static_cast<size_t>(index)] = position;
}

glm::vec3 LineRenderer::GetPosition(int index) const {
    // Unlike SetPosition, which ignores a bad index, this returns the first point for any index
    // but 1.
    return index == 1 ? positions[1] : positions[0];
}

IRONHULL_REGISTER_COMPONENT(LineRenderer, [](LineRenderer& c, FieldReader& f) {
    ReadRenderEnabled(c, f);
    if (f.Has("positions")) {
        // Read with every line of every unit made in play: the list's memory is recycled.
        ListVector<glm::vec3> points;
        f("positions", points);
        // Points past the second are dropped. A list with one point changes only the start and
        // leaves the end at its earlier value.
        for (size_t i = 0; i < points.size() && i < 2; ++i)
            c.positions[i] = points[i];
    }
    f("width", c.width)("material", c.material)("isWorldSpace", c.isWorldSpace);
    f.Color("color", c.color);
});

} // namespace engine
