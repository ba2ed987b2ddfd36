#pragma once

#include <string_view>

#include "game/bugs/CreatureTemplate.h"

namespace game {

// What the Fly sets in the creature template.
struct FlyValues : CreatureRules {
    static constexpr float kInitialWalkSpeed = 2.f;
    // Climb-out, Rise, Hesitate, Chase.
    static constexpr std::string_view kWalkClip = "flying";
    // Attack, and played fast by Threaten.
    static constexpr std::string_view kAttackClip = "attack1";
    static constexpr std::string_view kIdleClip = "idle1";
    static constexpr std::string_view kFlinchClip = "idle1";
    static constexpr IdleClipSpeed kIdleClipSpeed = IdleClipSpeed::WalkSpeed;
    // Seconds after the attack clip starts.
    static constexpr float kBiteDelay = 0.2f;
    // The re-pacing draws from 100 up to this, excluded, percent.
    static constexpr int kPaceMax = 280;
    static constexpr bool kFlies = true;
};

// The winged one: out of its hole it rises to a hover height, wanders up there and dives at the tank
// to bite it in the air.
using Fly = CreatureTemplate<FlyValues>;

} // namespace game
