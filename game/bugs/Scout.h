#pragma once

#include <string_view>

#include "game/bugs/CreatureTemplate.h"

namespace game {

// What the Scout sets in the creature template.
struct ScoutValues : CreatureRules {
    static constexpr float kInitialWalkSpeed = 2.f;
    // Climb-out, Hesitate, Chase.
    static constexpr std::string_view kWalkClip = "walking";
    // Attack, and played fast by Threaten.
    static constexpr std::string_view kAttackClip = "attack1";
    static constexpr std::string_view kIdleClip = "idle";
    static constexpr std::string_view kFlinchClip = "idle";
    static constexpr IdleClipSpeed kIdleClipSpeed = IdleClipSpeed::One;
    // Seconds after the attack clip starts.
    static constexpr float kBiteDelay = 0.2f;
    // The re-pacing draws from 100 up to this, excluded, percent.
    static constexpr int kPaceMax = 280;
};

// A light runner on long legs: the first to reach the tank.
using Scout = CreatureTemplate<ScoutValues>;

} // namespace game
