/*
 * Maintains the blips and pointers of a miniature battlefield. AddEnemy takes a blip from the
 * pool, hangs it under the radar's centre and enters it in three parallel lists; DeleteEnemy hands
 * it back and removes the same index from each. ToIndicatePos maps world points into the
 * miniature, and the late update turns the hull and camera pointers. OnCreate registers the radar
 * with the manager, where other code finds it.
 */
#include "game/player/Radar.h"

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/util/Drawn.h"
#include "game/core/pools/PoolDeactivateIn.h"
#include "game/core/pools/PoolManager.h"
#include "game/player/Tank.h"
#include "game/player/ThirdPersonCamera.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Radar, [](Radar& c, FieldReader& f) {
    f("t", c.t)("go", c.go)("size", c.size)("userIndicate", c.userIndicate)("radarRange", c.radarRange);
    f("radarCircle", c.radarCircle);
    // Every distance on the radar is divided by it.
    if (!f.Failed() && c.size <= 0) f.Fail("size: must be above 0");
});

namespace {

constexpr glm::vec4 kPermanentRing(0.8156863f, 0.98039216f, 0.33333334f, 1.f);

glm::vec3 Flat(glm::vec3 p) {
    return {p.x, 0.f, p.z};
}

// Gives null when the manager or the camera is absent, and both callers test for it.
const engine::Node* CameraNode() {
    const Manager* m = Manager::m.Get();
    const ThirdPersonCamera* camera = m ? m->thirdPersonCamera.Get() : nullptr;
    return camera ? camera->t : nullptr;
}

} // namespace

void Radar::OnCreate() {
    // Data may leave these two unset; the component's own node and object then stand in.
    if (!t) t = &GetNode();
    if (!go) go = &GetObject();
    if (Manager* m = Manager::m.Get()) m->radar = this;
    Manager::SetRadarCircle(kPermanentRing, glm::vec3(0.f), 1.f, 2.5f, 0, 0.25f, nullptr, false);
}

void Radar::OnStart() {
    // The menu and the ending show the tank too, but there is nothing to track there.
    if (!Manager::IsGame()) Set(false);
}

void Radar::OnLateUpdate() {
    // The hull's arrow and the view's sector carry only meshes; they are turned afresh every time.
    if (!IsDrawn()) return;
    const Tank* tank = Manager::tank.Get();
    // The aim point lies 1000 units ahead so that the distance between pointer and hull hardly
    // matters: 10 units to the side shift the direction by about 0.6 degrees. Flattening it to
    // height 0 takes the hull's slope out of the aim.
    if (engine::Node* pointer = userIndicate.Get())
        if (const engine::Node* hull = tank ? tank->body.Get() : nullptr)
            pointer->LookAt(Flat(hull->Position() + hull->Forward() * 1000.f));
    if (engine::Node* sector = radarRange.Get())
        if (const engine::Node* cam = CameraNode())
            sector->LookAt(Flat(cam->Position() + cam->Forward() * 1000.f));
}

glm::vec3 Radar::ToIndicatePos(glm::vec3 p) {
    const engine::Node* centre = t.Get();
    const glm::vec3 c = centre ? centre->Position() : GetNode().Position();
    // Loading refuses a size of 0 or less, but the field is public, so the division is guarded
    // here as well.
    const auto divisor = static_cast<float>(size > 0 ? size : 1);
    // With a size of 30 and the centre at x = 60, a point at x = 360 gives 12 + 60 - 2 = 70, which
    // is 300 / 30 = 10 from the centre.
    return p / divisor + c - c / divisor;
}

// The unit is not read: the blip's starting place depends only on the radar's centre and the view.
// The result is null when the pools, the centre or a spawned blip is lacking, so callers have to
// test it.
engine::Node* Radar::AddEnemy(engine::Node*) {
    PoolManager* pools = Manager::pool.Get();
    engine::Node* centre = t.Get();
    if (!pools || !centre) return nullptr;
    const glm::vec3 forward = centre->Forward();
    const engine::Node* cam = CameraNode();
    // Without a camera the view equals the centre's forward, and there is nothing to turn.
    const glm::vec3 view = cam ? Manager::Vector2D(cam->Forward()) : forward;
    const glm::vec3 heading =
        Manager::GetVectorRotatedAlongY(forward, Manager::GetAngleDotCrossed(forward, view));
    engine::Object* blip = pools->Get(Pool::RadarIndicate)
                               .Spawn(centre->Position() + kBlipEntry * heading, engine::math::Identity());
    if (!blip) return nullptr;
    engine::Node& node = blip->GetNode();
    node.SetParent(centre);
    // Room for more blips than a level shows at once, taken with the first.
    enemy.reserve(256);
    render.reserve(256);
    pool.reserve(256);
    enemy.emplace_back(&node);
    engine::Node* marker = node.GetChild(0);
    // A blip without a marker or renderer still adds an empty entry, because the lists have to
    // stay equally long.
    render.emplace_back(marker ? marker->GetObject().GetComponent<engine::MeshRenderer>() : nullptr);
    pool.emplace_back(blip->GetComponent<PoolDeactivateIn>());
    return &node;
}

void Radar::DeleteEnemy(engine::Node* blip) {
    if (!blip) return;
    for (size_t i = 0; i < enemy.size(); ++i) {
        if (enemy[i].Get() != blip) continue;
        // The way back to the pool is read from this index, so it has to be used before the
        // entries are erased.
        if (PoolDeactivateIn* back = pool[i].Get()) back->Deactivate();
        // Erasing moves later entries down by one in all three lists, so an index kept from before
        // this call no longer fits.
        enemy.erase(enemy.begin() + static_cast<std::ptrdiff_t>(i));
        render.erase(render.begin() + static_cast<std::ptrdiff_t>(i));
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void Radar::Set(bool flag) {
    if (engine::Object* whole = go.Get()) whole->SetActive(flag);
}

} // namespace game
