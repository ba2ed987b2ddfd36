#pragma once

#include <string_view>

#include "game/bugs/CreatureTemplate.h"

namespace game {

// What the Bomber sets in the creature template.
struct BomberValues : CreatureRules {
    static constexpr float kInitialWalkSpeed = 2.f;
    // Climb-out, Hesitate, Chase, Flee.
    static constexpr std::string_view kWalkClip = "Walk";
    // Attack, and played fast by Threaten.
    static constexpr std::string_view kAttackClip = "Attack";
    static constexpr std::string_view kIdleClip = "Idle";
    static constexpr std::string_view kFlinchClip = "HitFront";
    static constexpr IdleClipSpeed kIdleClipSpeed = IdleClipSpeed::Unset;
    // Its one attack is the explosion, in the first step after the attack begins.
    static constexpr float kBiteDelay = 0.f;
    // The re-pacing draws from 100 up to this, excluded, percent.
    static constexpr int kPaceMax = 280;
    static constexpr bool kExplodes = true;
};

// A swollen walking charge: it runs at the tank and blows itself up there, and goes up whenever it
// dies. Now and then a flinch sends it running off for a few seconds.
using Bomber = CreatureTemplate<BomberValues>;

} // namespace game
