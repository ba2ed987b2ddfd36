/*
 * Turns the machine's requests into animation clips and keeps the firing permission that goes with
 * them. GroundMachine calls Idle and WheelMove as it stands or drives, and reads canShoot before
 * each missile of a salvo.
 */
#include "game/pirates/MonoWheel_Actions.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(MonoWheel_Actions, [](MonoWheel_Actions& c, FieldReader& f) {
    f("animator", c.animator)("root", c.root)("canShoot", c.canShoot);
});

void MonoWheel_Actions::OnCreate() {
    if (!animator) animator = GetComponent<engine::ClipPlayer>();
}

void MonoWheel_Actions::OnLateUpdate() {
    // Set anew in each late update, so it replaces whatever local rotation the root was given
    // earlier in the frame.
    if (engine::Node* r = root.Get()) r->SetLocalRotation(engine::math::Euler(0.f, -90.f, 0.f));
}

void MonoWheel_Actions::Set(std::string_view request) {
    engine::ClipPlayer* a = animator.Get();
    if (a && a->HasClip(request)) a->Play(request);
}

void MonoWheel_Actions::Idle() {
    // Set apart from the clip, so a model without this clip may still fire.
    canShoot = true;
    Set("MonoWheelIdle");
}

void MonoWheel_Actions::WheelMove() {
    canShoot = false;
    Set("MonoWheelMove");
}

// This request and those below leave canShoot as it was.
void MonoWheel_Actions::Attack() { Set("MonoWheelAttack"); }
void MonoWheel_Actions::Walk() { Set("MonoWheelWalk"); }
void MonoWheel_Actions::Damage1() { Set("MonoWheelDMG1"); }
void MonoWheel_Actions::Damage2() { Set("MonoWheelDMG2"); }
void MonoWheel_Actions::Damage3() { Set("MonoWheelDMG3"); }
void MonoWheel_Actions::Damage4() { Set("MonoWheelDMG4"); }
void MonoWheel_Actions::Dead1() { Set("MonoWheelDead1"); }
void MonoWheel_Actions::Dead2() { Set("MonoWheelDead2"); }
void MonoWheel_Actions::Dead3() { Set("MonoWheelDead3"); }

} // namespace game
