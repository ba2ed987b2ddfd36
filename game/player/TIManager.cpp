/*
 * Hands out on-screen markers and keeps the table from which one is picked for the priority ring.
 * SetIndicator finds or makes a marker, fills it in and shows it; showing it leads back here
 * through TIEntity::Set to Add, and hiding it to Remove. Both of these pick again through
 * SetNearTarget, and a routine does so at a fixed interval because distances change without any
 * marker coming or going. The state is static, so OnCreate clears the table before a new scene
 * uses it.
 */
#include "game/player/TIManager.h"

#include <algorithm>

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialFields.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "game/core/manager/Manager.h"
#include "game/core/units/Entity.h"
#include "game/core/util/Drawn.h"
#include "game/player/TIEntity.h"
#include "game/player/Tank.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(TIManager, [](TIManager& c, FieldReader& f) {
    f("indicatorSize", c.indicatorSize)("onscreenNormal", c.onscreenNormal)("onscreenAvoid", c.onscreenAvoid);
    // A divisor: a zero or negative size would put every marker at infinity.
    if (!f.Failed() && !(c.indicatorSize > 0.f)) f.Fail("indicatorSize: must be above 0");
    if (!f.Failed() && (!c.onscreenNormal || !c.onscreenAvoid))
        f.Fail("onscreenNormal, onscreenAvoid: both marker looks are required");
});

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] { TIManager::ResetStatics(); }), true);

} // namespace

// The reach goes with the slots: left behind, the walks that stop at it would miss live markers.
void TIManager::ClearTable() {
    for (engine::Ref<TIEntity>& slot : list)
        slot.Reset();
    listReach = 0;
    nearList.Reset();
    made.clear();
}

void TIManager::ResetStatics() {
    camPerspective.Reset();
    camPerspectiveT.Reset();
    camOrthographic.Reset();
    camOrthographicT.Reset();
    entityObject.reset();
    matOnscreenNormal.reset();
    matOnscreenAvoid.reset();
    ClearTable();
}

void TIManager::Init(engine::Camera* camera) {
    (void)kStaticsRegistered;
    engine::Resources::Instantiate("TI Manager", glm::vec3(0.f), engine::math::Identity());
    // Assigned after Instantiate, so the given camera replaces a Camera::Main() picked by
    // OnCreate. A null camera clears both references, and OnUpdate then leaves the overlay where
    // it is.
    camPerspective = camera;
    // The markers are projected with this camera and the overlay follows its node: both must be the
    // same camera's, whichever was found first.
    camPerspectiveT.Reset();
    if (camera) camPerspectiveT = &camera->GetNode();
}

void TIManager::OnCreate() {
    ClearTable();
    entityObject = engine::Resources::LoadTemplate("TI Entity");
    matOnscreenNormal = onscreenNormal;
    matOnscreenAvoid = onscreenAvoid;
    if (!camPerspective) camPerspective = engine::Camera::Main();
    camOrthographic = GetComponent<engine::Camera>();
    // A smaller orthographic size shows less of the world, so the markers look larger: from 10, an
    // indicatorSize of 2 gives 5 and doubles them.
    if (engine::Camera* overlay = camOrthographic.Get()) overlay->orthographicSize /= indicatorSize;
    camPerspectiveT.Reset();
    if (engine::Camera* cam = camPerspective.Get()) camPerspectiveT = &cam->GetNode();
    camOrthographicT = &GetNode();
    StartRoutine(NearTargetRoutine());
}

void TIManager::OnUpdate() {
    // The overlay only draws the markers, and where they stand is only seen: while the frames are not
    // drawn nothing reads where it is. A drawn frame has it follow the view here, before the markers
    // take their places from it in the late steps.
    if (!IsDrawn()) return;
    engine::Node* from = camPerspectiveT.Get();
    engine::Node* overlay = camOrthographicT.Get();
    // Only the place is copied, not the turn: markers are placed through viewport points, which
    // the overlay camera resolves for its own pose.
    if (from && overlay) overlay->SetPosition(from->Position());
}

engine::Routine TIManager::NearTargetRoutine() {
    for (;;) {
        SetNearTarget();
        co_await engine::Seconds(kNearTargetInterval);
    }
}

void TIManager::SetIndicator(engine::Ref<TIEntity>& indicator, engine::Node* holder, TIOnscreenType type,
                             Entity* entity) {
    if (!holder) return;
    if (!indicator) {
        std::erase_if(made, [](const engine::Ref<TIEntity>& m) { return !m; });
        // A hidden marker whose holder still exists is passed over, since its unit may show it
        // again.
        for (const engine::Ref<TIEntity>& spare : made)
            if (!spare->holder && !spare->GetObject().ActiveSelf()) {
                indicator = spare;
                // Set(true) multiplies the scale it finds by zoomInScale, so the original scale
                // has to be back first. With a zoomInScale of 3, a marker hidden at twice its size
                // would otherwise pop up at six times.
                spare->Recycle();
                break;
            }
    }
    if (!indicator) {
        if (!entityObject) return;
        engine::Object* instance =
            engine::Resources::Instantiate(*entityObject, holder->Position(), engine::math::Identity());
        indicator = Manager::ComponentOf<TIEntity>(instance);
        if (!indicator) return;
        // Room for more indicators than a level makes, taken with the first: the list does not grow in play.
        made.reserve(256);
        made.emplace_back(indicator.Get());
    }
    TIEntity* marker = indicator.Get();
    // Filled in before Set(true), which already places the marker over its holder and lists it.
    marker->holder = holder;
    marker->type = type;
    marker->entity = entity;
    if (engine::MeshRenderer* r = marker->render.Get())
        r->SetSharedMaterial(type == TIOnscreenType::Avoid ? matOnscreenAvoid : matOnscreenNormal);
    marker->Set(true);
}

void TIManager::Add(TIEntity* marker) {
    if (!marker) return;
    // Keeps a marker from taking two slots. The pick inside Remove runs before the marker is
    // listed below, so a new marker is first considered at the next pick.
    Remove(marker);
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i]) {
            list[i] = marker;
            listReach = std::max(listReach, i + 1);
            return;
        }
}

void TIManager::Remove(TIEntity* marker) {
    for (size_t i = 0; i < listReach; ++i)
        if (engine::Ref<TIEntity>& slot = list[i]; slot && slot.Get() == marker) {
            slot.Reset();
            break;
        }
    SetNearTarget();
}

// The heading is the camera's, but the direction starts at the tank; without them, +Z and the
// origin stand in. The cast drops the fraction, so 12.9 gives 12 and -12.9 gives -12.
int TIManager::CameraTurnTo(const Entity& unit) {
    const engine::Node* cam = camPerspectiveT.Get();
    const Tank* tank = Manager::tank.Get();
    const glm::vec3 forward = cam ? cam->Forward() : glm::vec3(0.f, 0.f, 1.f);
    const glm::vec3 from = tank && tank->t ? tank->t->Position() : glm::vec3(0.f);
    const glm::vec3 to = unit.t ? unit.t->Position() : unit.GetNode().Position();
    return static_cast<int>(
        Manager::GetAngleDotCrossed(Manager::Vector2D(forward), Manager::Vector2D(to - from)));
}

bool TIManager::HasNearTarget() {
    return static_cast<bool>(nearList);
}

void TIManager::SetNearTarget() {
    nearList.Reset();
    auto qualifies = [](const TIEntity* m) { return m && m->entity && m->type == TIOnscreenType::Normal; };
    const int reach = static_cast<int>(listReach);
    int chosen = -1;
    for (int i = 0; i < reach && chosen < 0; ++i)
        if (qualifies(list[static_cast<size_t>(i)].Get())) chosen = i;
    if (chosen < 0) {
        // With no normal marker that has an owner, slot 0 is taken as it is: it may be empty or
        // hold an avoid marker, which gets no ring below.
        nearList = list[0];
    } else {
        for (int i = chosen + 1; i < reach; ++i) {
            const TIEntity* m = list[static_cast<size_t>(i)].Get();
            if (!qualifies(m)) continue;
            // The strict comparison keeps the lower slot on a tie: distances 40, 25 and 25 in
            // slots 0 to 2 choose slot 1.
            if (m->entity->distanceToTarget < list[static_cast<size_t>(chosen)]->entity->distanceToTarget)
                chosen = i;
        }
        nearList = list[static_cast<size_t>(chosen)];
    }
    for (size_t i = 0; i < listReach; ++i)
        if (TIEntity* m = list[i].Get()) m->SetPriority(false);
    if (TIEntity* near = nearList.Get(); near && near->type == TIOnscreenType::Normal)
        near->SetPriority(true);
}

} // namespace game
