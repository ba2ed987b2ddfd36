#pragma once

#include <string_view>

#include "game/bugs/CreatureTemplate.h"

namespace game {

// What the Pawn sets in the creature template.
struct PawnValues : CreatureRules {
    static constexpr float kInitialWalkSpeed = 2.f;
    // Climb-out, Hesitate, Chase.
    static constexpr std::string_view kWalkClip = "Run";
    // Attack, and played fast by Threaten.
    static constexpr std::string_view kAttackClip = "Attack";
    static constexpr std::string_view kIdleClip = "Idle";
    static constexpr std::string_view kFlinchClip = "Idle";
    static constexpr IdleClipSpeed kIdleClipSpeed = IdleClipSpeed::WalkSpeed;
    // Seconds after the attack clip starts.
    static constexpr float kBiteDelay = 0.2f;
    // The re-pacing draws from 100 up to this, excluded, percent.
    static constexpr int kPaceMax = 280;
};

// The swarm's footman: small and quick, it comes in numbers and dies to a single shell.
using Pawn = CreatureTemplate<PawnValues>;

} // namespace game
