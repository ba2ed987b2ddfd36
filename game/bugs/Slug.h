#pragma once

#include <string_view>

#include "game/bugs/CreatureTemplate.h"

namespace game {

// What the Slug sets in the creature template.
struct SlugValues : CreatureRules {
    static constexpr float kInitialWalkSpeed = 1.f;
    // Climb-out, Hesitate, Chase.
    static constexpr std::string_view kWalkClip = "crawlForward";
    // Attack, and played fast by Threaten.
    static constexpr std::string_view kAttackClip = "jumpbite_RM";
    static constexpr std::string_view kIdleClip = "idleLookAround";
    static constexpr std::string_view kFlinchClip = "idleLookAround";
    static constexpr IdleClipSpeed kIdleClipSpeed = IdleClipSpeed::WalkSpeed;
    // Seconds after the attack clip starts.
    static constexpr float kBiteDelay = 0.2f;
    // The re-pacing draws from 100 up to this, excluded, percent.
    static constexpr int kPaceMax = 280;
};

// A long, low crawler whose walk clip runs at half the others' base speed; it leaps to bite.
using Slug = CreatureTemplate<SlugValues>;

} // namespace game
