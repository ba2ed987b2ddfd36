/*
 * Runs a pulsing ring on the radar: it grows and fades, starts over from nothing, and finally
 * destroys its own object. Init has to come first, as it places the ring, registers it with the
 * Manager and sets the flag OnLateUpdate waits for. The late step moves the ring only between
 * pulses, and calls Remove when the pulses are used up or a required unit is no longer alive.
 */
#include "game/player/RadarCircle.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/util/Drawn.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Entity.h"
#include "game/player/Radar.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(RadarCircle, [](RadarCircle& c, FieldReader& f) {
    f("t", c.t)("render", c.render)("alarm", c.alarm);
});

namespace {

Radar* SceneRadar() {
    const Manager* m = Manager::m.Get();
    return m ? m->radar.Get() : nullptr;
}

bool IsLive(const Entity* e) {
    return e && e->isAlive;
}

} // namespace

void RadarCircle::Init(glm::vec4 color, glm::vec3 pos, float size, float speed, int count, float alpha,
                       Entity* unit, bool removeWithUnit) {
    if (!t) t = &GetNode();
    mainColor = color;
    worldPos = pos;
    spreadSize = size;
    spreadSpeed = speed;
    spreadMaxCount = static_cast<float>(count);
    finalAlpha = alpha;
    entity = unit;
    destroyIfNoEntity = removeWithUnit;

    engine::Node* ring = t.Get();
    if (Radar* radar = SceneRadar()) {
        ring->SetParent(radar->radarCircle.Get());
        ring->SetPosition(radar->ToIndicatePos(pos));
    }
    // Works on the position relative to the parent, so it has to come after SetParent. A local
    // (14, 3, -12) becomes (10, 0, -10).
    if (!IsLive(entity.Get())) {
        const glm::vec3 local = ring->LocalPosition();
        ring->SetLocalPosition({std::clamp(local.x, -kRim, kRim), 0.f, std::clamp(local.z, -kRim, kRim)});
    }
    isActive = true;
    Manager* m = Manager::m.Get();
    if (m && m->CanAddRadarCircle()) {
        m->AddRadarCircle(this);
    } else {
        // Marked removed so that a later Remove does not unregister a ring the Manager refused.
        isRemoved = true;
        engine::World::Destroy(&GetObject());
        return;
    }
    Option::AddAudSF(alarm);
    if (mainColor == glm::vec4(1.f, 0.f, 0.f, 1.f))
        if (engine::AudioSource* source = alarm.Get()) source->Play();
}

void RadarCircle::OnLateUpdate() {
    if (!isActive || isRemoved) return;
    engine::Node* ring = t.Get();
    if (!ring) return;
    // The scale still holds the last frame's size. At size 1, speed 5 and 0.02 s frames the gap
    // keeps 0.9 of itself each frame and falls below 0.015 after about 40.
    curSize += (spreadSize - ring->LocalScale().x) * engine::Clock::DeltaTime() * spreadSpeed;
    if (curSize > spreadSize - 0.015f) {
        curSize = 0.f;
        const Entity* unit = entity.Get();
        if (IsLive(unit))
            if (Radar* radar = SceneRadar())
                ring->SetPosition(radar->ToIndicatePos(unit->t->Position()) - glm::vec3(0.f, 0.07f, 0.f));
        ++curSpreadCount;
        // A count of 0 or less sets no limit; a count of 3 ends the ring with its third pulse. The
        // unit's death is noticed only here, at a pulse's end.
        if ((spreadMaxCount > 0.f && static_cast<float>(curSpreadCount) >= spreadMaxCount) ||
            (destroyIfNoEntity && !IsLive(unit))) {
            Remove();
            return;
        }
    }
    // Written even when undrawn, as the next frame's growth starts from this scale.
    ring->SetLocalScale({curSize, 0.f, curSize});
    // The fade is only seen, and set afresh every time.
    if (!IsDrawn()) return;
    if (engine::MeshRenderer* r = render.Get())
        if (const auto mat = r->GetMaterial()) {
            // A ring of no size has nothing left to fade.
            const float left = spreadSize > 0.f ? (spreadSize - curSize) / spreadSize : 0.f;
            mat->SetColor("_TintColor", glm::vec4(mainColor.r, mainColor.g, mainColor.b, finalAlpha * left));
        }
}

void RadarCircle::Remove() {
    if (isRemoved) return;
    isRemoved = true;
    if (Manager* m = Manager::m.Get()) m->RemoveRadarCircle(this);
    engine::World::Destroy(&GetObject());
}

} // namespace game
