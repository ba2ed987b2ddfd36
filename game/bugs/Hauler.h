#pragma once

#include <string_view>

#include "game/bugs/CreatureTemplate.h"

namespace game {

// What the Hauler sets in the creature template.
struct HaulerValues : CreatureRules {
    static constexpr float kInitialWalkSpeed = 2.f;
    // Climb-out, Hesitate, Chase.
    static constexpr std::string_view kWalkClip = "walking 2";
    // Attack, and played fast by Threaten.
    static constexpr std::string_view kAttackClip = "atack 1";
    static constexpr std::string_view kIdleClip = "idle 1";
    static constexpr std::string_view kFlinchClip = "idle 1";
    static constexpr IdleClipSpeed kIdleClipSpeed = IdleClipSpeed::One;
    // Seconds after the attack clip starts.
    static constexpr float kBiteDelay = 0.2f;
    // The re-pacing draws from 100 up to this, excluded, percent.
    static constexpr int kPaceMax = 280;
};

// A broad armoured carrier: slow to start, hard to stop, heavy in the bite.
using Hauler = CreatureTemplate<HaulerValues>;

} // namespace game
