#pragma once

#include <string_view>

#include "game/bugs/CreatureTemplate.h"

namespace game {

// What the Tanker sets in the creature template.
struct TankerValues : CreatureRules {
    static constexpr float kInitialWalkSpeed = 2.f;
    // Climb-out, Approach, Hesitate, Chase.
    static constexpr std::string_view kWalkClip = "walk2";
    // "atack1" or "atack2".
    static constexpr std::string_view kAttackClip = "atack";
    static constexpr int kAttackClipCount = 2;
    static constexpr std::string_view kIdleClip = "idle1";
    // "hit1" to "hit4".
    static constexpr std::string_view kFlinchClip = "hit";
    static constexpr int kFlinchClipCount = 4;
    static constexpr int kFlinchSpeedMin = 100;
    static constexpr int kFlinchSpeedMax = 180;
    static constexpr IdleClipSpeed kIdleClipSpeed = IdleClipSpeed::Unset;
    // Seconds after the attack clip starts.
    static constexpr float kBiteDelay = 0.4f;
    // The re-pacing draws from 100 up to this, excluded, percent.
    static constexpr int kPaceMax = 280;
    static constexpr float kCrawlPitch = 2.f;
    static constexpr bool kIsHeavy = true;
};

// The heavy one: an armoured beast that heaves itself out slowly, walks straight at the tank and,
// dead, lies still and sinks into the ground.
using Tanker = CreatureTemplate<TankerValues>;

} // namespace game
