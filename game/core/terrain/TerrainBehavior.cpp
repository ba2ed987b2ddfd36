#include "game/core/terrain/TerrainBehavior.h"

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "game/core/manager/Manager.h"
#include "game/core/terrain/TerrainManager.h"
#include "game/player/Tank.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(TerrainBehavior, [](TerrainBehavior& c, FieldReader& f) {
    f("isStatic", c.isStatic)("range", c.range);
});

namespace {

engine::MeshRenderer* RendererOfChild(engine::Node& node, size_t index) {
    engine::Node* child = node.GetChild(index);
    return child ? child->GetObject().GetComponent<engine::MeshRenderer>() : nullptr;
}

} // namespace

void TerrainBehavior::OnCreate() {
    t = &GetNode();
}

void TerrainBehavior::OnStart() {
    // A tile placed by a scene has no one to hand it its manager.
    if (TerrainManager::reference) manager = TerrainManager::reference;
    StartRoutine(Process());
}

engine::Routine TerrainBehavior::Process() {
    for (;;) {
        TerrainManager* owner = manager.Get();
        const Tank* tank = Manager::tank.Get();
        if (owner && tank && tank->t) {
            const glm::vec3 tankPos = tank->t->Position();
            const glm::vec3 d = t->Position() - glm::vec3(tankPos.x, t->Position().y, tankPos.z);
            const float reach = static_cast<float>(range) * static_cast<float>(range) *
                                static_cast<float>(owner->nearMultiplier);
            if (glm::dot(d, d) < reach) {
                SetColliderEnabled(true);
                owner->AddInDirection(this);
                if (!used && !owner->Replace(this)) Generate();
            } else {
                SetColliderEnabled(false);
            }
        }
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(5, 10)));
    }
}

void TerrainBehavior::Generate() {
    TerrainManager* owner = manager.Get();
    if (!owner || owner->terrainObject.empty()) return;
    used = true;
    const int pick = engine::Random::Int(0, static_cast<int>(owner->terrainObject.size()));
    engine::Object* ground = engine::Resources::Instantiate(owner->terrainObject[static_cast<size_t>(pick)],
                                                            t->Position(), engine::math::Identity());
    if (!ground) return;
    engine::Node& node = ground->GetNode();
    mesh = &node;
    node.SetParent(t);
    glm::vec3 scale = node.LocalScale();
    scale.y *= owner->heightMultiplier;
    node.SetLocalScale(scale);
    for (size_t i = 0; i < 2; ++i)
        if (engine::MeshRenderer* r = RendererOfChild(node, i); r && owner->mat)
            r->SetSharedMaterial(owner->mat);

    // The surface the ground rays hit is the relief itself, made here from the mesh the first child
    // shows; it is the collider the tile switches on and off with its distance to the tank.
    engine::MeshRenderer* surface = RendererOfChild(node, 0);
    const std::shared_ptr<engine::Mesh>& shape = surface ? surface->GetMesh() : nullptr;
    if (!shape) return;
    // The tile's mesh is shared by every tile of its kind: the collider reads its triangles in place.
    meshCollider = surface->GetObject().AddComponent<engine::MeshCollider>(
        std::shared_ptr<const void>(shape), std::span<const glm::vec3>(shape->Vertices()),
        std::span<const uint32_t>(shape->Indices()));
}

void TerrainBehavior::SetColliderEnabled(bool on) {
    if (engine::Collider* c = meshCollider.Get()) c->SetEnabled(on);
}

} // namespace game
