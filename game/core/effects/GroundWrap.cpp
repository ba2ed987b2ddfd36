#include "game/core/effects/GroundWrap.h"

#include "engine/core/Node.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(GroundWrap, [](GroundWrap& c, FieldReader& f) {
    f("t", c.t)("filter", c.filter)("child", c.child)("floatAbove", c.floatAbove);
});

void GroundWrap::OnActivate() {
    engine::Node* node = t ? t.Get() : &GetNode();
    engine::MeshRenderer* renderer = filter.Get();
    if (!renderer || !renderer->GetMesh()) return;
    // The effect's own copy, made once: later uses start from the vertices of the last one.
    if (mesh != renderer->GetMesh()) {
        mesh = renderer->GetMesh()->Clone();
        renderer->SetMesh(mesh);
    }
    vertices = mesh->Vertices();
    if (vertices.empty()) return;
    size_t highest = 0;
    size_t lowest = 0;
    for (size_t i = 0; i < vertices.size(); ++i) {
        rayHit = Manager::RaycastGround(node->TransformPoint(vertices[i]));
        // A vertex over no ground keeps its place: the miss's zero point would drag it to the world
        // origin, and the pooled effect would keep it there in every later use.
        if (rayHit) vertices[i] = node->InverseTransformPoint(rayHit.point) + glm::vec3(0.f, floatAbove, 0.f);
        if (vertices[i].y > vertices[highest].y) highest = i;
        if (vertices[i].y < vertices[lowest].y) lowest = i;
    }
    const glm::vec3 mid = vertices[lowest] + (vertices[highest] - vertices[lowest]) / 2.f;
    const float midHeight = node->TransformPoint(mid).y;
    for (const engine::Ref<engine::Node>& ref : child)
        if (engine::Node* c = ref.Get()) {
            const glm::vec3 p = c->Position();
            c->SetPosition({p.x, midHeight, p.z});
        }
    mesh->SetVertices(vertices);
    mesh->RecalculateBounds();
}

} // namespace game
