#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "game/bugs/EliteTemplate.h"

namespace game {

// What the Kraken sets in the elite template.
struct KrakenValues {
    static constexpr EliteKind kKind = EliteKind::Kraken;
    static constexpr int kCrawlPoint = -7;
    // The first is the one it walks with; the pace sets the speed of all of them.
    static constexpr std::array kWalkClips{std::string_view("walk")};
    static constexpr std::string_view kIdleClip = "idle";
    static constexpr std::array kAttackClips{std::string_view("smashAttack"), std::string_view("sweepAttack"), std::string_view("sweepAttack2HitCombo"), std::string_view("sweepSmashAttack3HitCombo")};
    static constexpr std::array kClipSpeeds{
        std::pair<std::string_view, float>{"turn45Left", 0.1f},
        std::pair<std::string_view, float>{"turn45Right", 0.1f},
        std::pair<std::string_view, float>{"turn45LeftSmashAttack", 0.1f},
        std::pair<std::string_view, float>{"turn45RightSmashAttack", 0.1f},
        std::pair<std::string_view, float>{"idle", 0.5f},
        std::pair<std::string_view, float>{"death", 0.175f},
        std::pair<std::string_view, float>{"smashAttack", 0.175f},
        std::pair<std::string_view, float>{"sweepAttack", 0.175f},
        std::pair<std::string_view, float>{"sweepAttack2HitCombo", 0.175f},
        std::pair<std::string_view, float>{"sweepSmashAttack3HitCombo", 0.175f}};
    static constexpr bool kHasContactDamage = true;
    // One bite or sting per attack clip, this long after it starts; otherwise the clip only counts it.
    static constexpr bool kBites = false;
    static constexpr float kStrikeDelay = 0.2f;
    // The heavy thud after its death; 0 for none.
    static constexpr float kThudSeconds = 18.0f;
};

// The slow tentacled giant of the deep ground: it wades at the tank, its body sunk to a fixed height,
// and crushes it by contact. Its weak spots are its eyes.
using Kraken = EliteTemplate<KrakenValues>;

} // namespace game
