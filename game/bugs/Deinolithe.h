#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "game/bugs/EliteTemplate.h"

namespace game {

// What the Deinolithe sets in the elite template.
struct DeinolitheValues {
    static constexpr EliteKind kKind = EliteKind::Deinolithe;
    static constexpr int kCrawlPoint = 0;
    // The first is the one it walks with; the pace sets the speed of all of them.
    static constexpr std::array kWalkClips{std::string_view("dashing")};
    static constexpr std::string_view kIdleClip = "closedIdle";
    static constexpr std::array kAttackClips{std::string_view("4HitCombo")};
    static constexpr std::array kClipSpeeds{
        std::pair<std::string_view, float>{"death", 0.175f},
        std::pair<std::string_view, float>{"walkNormal", 2.5f}};
    static constexpr bool kHasContactDamage = true;
    // One bite or sting per attack clip, this long after it starts; otherwise the clip only counts it.
    static constexpr bool kBites = false;
    static constexpr float kStrikeDelay = 0.2f;
    // The heavy thud after its death; 0 for none.
    static constexpr float kThudSeconds = 0.0f;
};

// The shelled charger that falls from the sky far from the tank, then runs straight at it, through or
// past it, and turns only once it is far away again.
using Deinolithe = EliteTemplate<DeinolitheValues>;

} // namespace game
