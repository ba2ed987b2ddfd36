/*
 * Defends one unit by claiming a single missile at a time and defusing it after a hold. A search
 * routine asks the manager for a missile at a fixed interval and, when it qualifies, records the
 * claim and its start time. The late update tests that same target each frame, keeps the beam's
 * ends in place and triggers the harmless blast once the hold has run out. Both halves share
 * `target`, `isLockedOn` and `startTime`, and neither has work before Init.
 */
#include "game/player/AntiMissile.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/LineRenderer.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/manager/Manager.h"
#include "game/core/settings/Option.h"
#include "game/core/units/Entity.h"
#include "game/player/Missile.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(AntiMissile);

void AntiMissile::Init(Entity* protectedUnit, engine::Node* holder, float reach, float defuseAfter) {
    t = &GetNode();
    if (holder) {
        t->SetParent(holder);
        t->SetLocalPosition(glm::vec3(0.f));
    }
    client = protectedUnit;
    range = reach;
    interval = defuseAfter;
    line = GetComponent<engine::LineRenderer>();
    audBeam = GetComponent<engine::AudioSource>();
    Option::AddAudSF(audBeam);
    if (engine::LineRenderer* beam = line.Get()) beam->SetEnabled(false);
    StartRoutine(Search());
}

engine::Routine AntiMissile::Search() {
    for (;;) {
        if (!isLockedOn) {
            const Manager* m = Manager::m.Get();
            target = m ? m->GetNearMissile(client.Get()) : nullptr;
            if (Missile* missile = target.Get(); missile && IsEligible(missile)) {
                isLockedOn = true;
                startTime = engine::Clock::Time();
                missile->isBeingLockedOn = true;
                if (engine::AudioSource* beam = audBeam.Get()) beam->Play();
            }
        }
        co_await engine::Seconds(kSearchInterval);
    }
}

bool AntiMissile::IsEligible(const Missile* missile) const {
    const Entity* unit = client.Get();
    if (!missile || !missile->t || !unit || !unit->isAlive) return false;
    const glm::vec3 to = missile->t->Position() - t->Position();
    const float d = glm::length(to);
    // The negated comparison also refuses a distance that is not a number.
    if (!(d < range)) return false;
    // At zero distance there is no direction to divide out, and nothing can stand in between.
    if (d <= 0.f) return true;
    return !Manager::CheckRay(t->Position(), to / d, Manager::layerGround, d);
}

void AntiMissile::OnLateUpdate() {
    // `t` stays null until Init has run, and the eligibility test below reads it.
    if (!t) return;
    Missile* missile = target.Get();
    // A missile that is gone reads as null and fails this test, so the lock drops here and the
    // search routine is free to claim another.
    if (!IsEligible(missile)) {
        isLockedOn = false;
    } else if (isLockedOn) {
        if (engine::LineRenderer* beam = line.Get()) {
            beam->SetPosition(0, t->Position());
            beam->SetPosition(1, missile->t->Position());
        }
        // With an interval of 1 and a lock taken at 12.0, the first frame later than 13.0 defuses
        // the missile.
        if (engine::Clock::Time() - startTime > static_cast<double>(interval)) {
            missile->AntiExplode();
            isLockedOn = false;
        }
    }
    if (engine::LineRenderer* beam = line.Get()) beam->SetEnabled(isLockedOn);
}

} // namespace game
