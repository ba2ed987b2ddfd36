#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "game/bugs/EliteTemplate.h"

namespace game {

// What the Tyranopode sets in the elite template.
struct TyranopodeValues {
    static constexpr EliteKind kKind = EliteKind::Tyranopode;
    static constexpr int kCrawlPoint = -10;
    // The first is the one it walks with; the pace sets the speed of all of them.
    static constexpr std::array kWalkClips{std::string_view("crawlForward"), std::string_view("crawlBackwards"), std::string_view("crawlLeft"), std::string_view("crawlRight")};
    static constexpr std::string_view kIdleClip = "idle";
    static constexpr std::array kAttackClips{std::string_view("tentacleAttackLeft"), std::string_view("tentacleAttackRight"), std::string_view("tentacles2HitCombo"), std::string_view("tentaclesSmashAttack")};
    static constexpr std::array kClipSpeeds{
        std::pair<std::string_view, float>{"death", 0.175f},
        std::pair<std::string_view, float>{"jumpBackwards", 0.2f},
        std::pair<std::string_view, float>{"jumpForward", 0.2f},
        std::pair<std::string_view, float>{"jumpLeft", 0.2f},
        std::pair<std::string_view, float>{"jumpRight", 0.2f},
        std::pair<std::string_view, float>{"jumpTentaclesSmashAttack", 0.2f},
        std::pair<std::string_view, float>{"tentacleAttackLeft", 3.2f},
        std::pair<std::string_view, float>{"tentacleAttackRight", 3.2f},
        std::pair<std::string_view, float>{"tentacles2HitCombo", 3.2f},
        std::pair<std::string_view, float>{"tentaclesSmashAttack", 3.2f}};
    static constexpr bool kHasContactDamage = true;
    // One bite or sting per attack clip, this long after it starts; otherwise the clip only counts it.
    static constexpr bool kBites = false;
    static constexpr float kStrikeDelay = 0.2f;
    // The heavy thud after its death; 0 for none.
    static constexpr float kThudSeconds = 0.0f;
};

// The tentacled wanderer: it does not chase the tank, but charges to the point a shot came from and
// lashes out there. While it lives unprovoked, the tank's missile salvos hold back.
using Tyranopode = EliteTemplate<TyranopodeValues>;

} // namespace game
