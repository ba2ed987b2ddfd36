#pragma once

#include <string_view>

#include "game/bugs/CreatureTemplate.h"

namespace game {

// What the Soldier sets in the creature template.
struct SoldierValues : CreatureRules {
    static constexpr float kInitialWalkSpeed = 2.f;
    // Climb-out, Hesitate, Chase.
    static constexpr std::string_view kWalkClip = "Walk";
    // Attack, and played fast by Threaten.
    static constexpr std::string_view kAttackClip = "Attack";
    static constexpr std::string_view kIdleClip = "Idle";
    static constexpr std::string_view kFlinchClip = "HitFront";
    static constexpr IdleClipSpeed kIdleClipSpeed = IdleClipSpeed::Unset;
    // Seconds after the attack clip starts.
    static constexpr float kBiteDelay = 0.4f;
    // The re-pacing draws from 100 up to this, excluded, percent.
    static constexpr int kPaceMax = 380;
};

// The warrior caste: it flinches with a clip of its own, bites late and hard, and its re-pacing can
// outrun any charge.
using Soldier = CreatureTemplate<SoldierValues>;

} // namespace game
