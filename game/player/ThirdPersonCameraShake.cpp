/*
 * Shakes the camera holder after impacts and runs the roaming view. Requests pass through
 * SetSplashShake to SetShake, which keeps the stronger one, and Shake wears that down frame by
 * frame. SetRoamCam frees the pivot from the tank and starts two routines that run while
 * useRoamCam holds: one moves the pivot between viewpoints, the other gives the turret new
 * targets.
 */
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/platform/Services.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/core/settings/Option.h"
#include "game/player/Radar.h"
#include "game/player/Tank.h"
#include "game/player/ThirdPersonCamera.h"

namespace game {

namespace {

constexpr glm::vec3 kUp(0.f, 1.f, 0.f);
constexpr glm::vec3 kForward(0.f, 0.f, 1.f);

glm::vec3 TankPosition() {
    const Tank* tank = Manager::tank.Get();
    return tank && tank->t ? tank->t->Position() : glm::vec3(0.f);
}

} // namespace

// ---- Shake ----

void ThirdPersonCamera::SetSplashShake(glm::vec3 position, int pow, int dim) {
    const Manager* m = Manager::m.Get();
    const Entity* player = m ? m->user.Get() : nullptr;
    if (!player || !player->t || pow <= 0) return;
    // With pow 80 a hit at the player gives 100 / 80 = 1.25, one 60 units away gives 0.5, and from
    // 100 units on it is 0, which cannot displace a running shake.
    const float strength =
        std::max((100.f - glm::distance(position, player->t->Position())) / static_cast<float>(pow), 0.f);
    SetShake(strength, static_cast<float>(dim));
}

void ThirdPersonCamera::SetShake(float pow, float dim) {
    // Comparisons with NaN are false, so without the second test an undefined strength could never
    // be replaced.
    if (shakePow < pow || std::isnan(shakePow)) {
        shakePow = pow;
        shakeDim = dim;
    }
}

void ThirdPersonCamera::Shake() {
    // Strength falls by 1 every shakeDim seconds, so 1.25 with a shakeDim of 1 fades out in 1.25
    // s.
    shakePow -= engine::Clock::DeltaTime() / shakeDim;
    if (shakePow < 0.f) shakePow = 0.f;
    // A decay of 0 in a frame of 0 s leaves the strength undefined; the holder then stays where it is
    // until a new request replaces it, and no random value is drawn from such bounds.
    if (std::isnan(shakePow)) return;
    shaker = glm::vec3(engine::Random::Float(-shakePow, shakePow), engine::Random::Float(-shakePow, shakePow),
                       engine::Random::Float(-shakePow, shakePow));
    if (engine::Node* holder = camHolder.Get()) holder->SetLocalPosition(shaker);
}

void ThirdPersonCamera::DamagedEffect(glm::vec3, glm::vec3, glm::vec3, bool) {
    SetSplashShake(TankPosition(), 80, 1);
    if (Option::vibrateEnabled) engine::Services::Vibrate();
}

// ---- Roaming ----

void ThirdPersonCamera::SetRoamCam() {
    if (useRoamCam) return;
    // Set before the routines start, because their loops run only while it is true.
    useRoamCam = true;
    if (engine::Node* pivot = parent.Get()) pivot->SetParent(nullptr);
    // Puts this node on the pivot, so placing the pivot places the view.
    t->SetLocalPosition(glm::vec3(0.f));
    StartRoutine(ProcessRoamCam());
    StartRoutine(ProcessRandomTurretTarget());
    if (Manager* m = Manager::m.Get())
        if (Radar* radar = m->radar.Get()) radar->Set(false);
}

void ThirdPersonCamera::LookAtTank() {
    const Tank* owner = Manager::tank.Get();
    engine::Node* pivot = parent.Get();
    const engine::Node* head = owner ? owner->head.Get() : nullptr;
    if (pivot && head) pivot->LookAt(head->Position() + kUp, kUp);
}

engine::Routine ThirdPersonCamera::ProcessRoamCam() {
    while (useRoamCam) {
        const int a = engine::Random::Int(5, 15);
        const int b = engine::Random::Int(4, 6);
        const int c = engine::Random::Int(0, 360);
        if (Manager::tank) {
            const glm::vec3 candidate =
                TankPosition() +
                Manager::GetVectorRotatedAlongY(
                    kForward * static_cast<float>(a) + kUp * static_cast<float>(b), static_cast<float>(c));
            // Ground replaces only the height: with ground at y 2 and d = 6 the pivot ends at y 8.
            // Without a hit, d is added to the candidate's own height.
            const engine::RayHit ground = Manager::RaycastGround(candidate);
            const glm::vec3 spot = ground ? glm::vec3(candidate.x, ground.point.y, candidate.z) : candidate;
            const int d = engine::Random::Int(5, 9);
            if (engine::Node* pivot = parent.Get()) pivot->SetPosition(spot + kUp * static_cast<float>(d));
            LookAtTank();
        }
        // Waits outside the tank test, so the loop still yields when there is no tank.
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(1, 6)));
    }
}

engine::Routine ThirdPersonCamera::ProcessRandomTurretTarget() {
    while (useRoamCam) {
        const Entity* user = entity.Get();
        // Ends this routine for good once the player is dead, while the camera keeps hopping.
        if (!user || !user->isAlive) break;
        const int r = engine::Random::Int(-3, 4);
        const int theta = engine::Random::Int(0, 360);
        // Process leaves the target alone while roaming, so this one lasts until the next draw.
        if (Tank* owner = tank.Get())
            owner->targetPos = TankPosition() + Manager::GetVectorRotatedAlongY(
                                                    kForward * 1000.f + kUp * static_cast<float>(r),
                                                    static_cast<float>(theta));
        co_await engine::Seconds(static_cast<float>(engine::Random::Int(1, 6)));
    }
}

} // namespace game
