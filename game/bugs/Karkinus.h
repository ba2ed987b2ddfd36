#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "game/bugs/EliteTemplate.h"

namespace game {

// What the Karkinus sets in the elite template.
struct KarkinusValues {
    static constexpr EliteKind kKind = EliteKind::Karkinus;
    static constexpr int kCrawlPoint = -7;
    // The first is the one it walks with; the pace sets the speed of all of them.
    static constexpr std::array kWalkClips{std::string_view("crawlForward"), std::string_view("crawlBackwards"), std::string_view("crawlLeft"), std::string_view("crawlRight")};
    static constexpr std::string_view kIdleClip = "idle";
    static constexpr std::array kAttackClips{std::string_view("rightClawAttack"), std::string_view("leftClawAttack")};
    static constexpr std::array kClipSpeeds{
        std::pair<std::string_view, float>{"leftClawAttack", 0.1f},
        std::pair<std::string_view, float>{"rightClawAttack", 0.1f},
        std::pair<std::string_view, float>{"idle", 0.5f},
        std::pair<std::string_view, float>{"death", 0.175f}};
    static constexpr bool kHasContactDamage = true;
    // One bite or sting per attack clip, this long after it starts; otherwise the clip only counts it.
    static constexpr bool kBites = false;
    static constexpr float kStrikeDelay = 0.2f;
    // The heavy thud after its death; 0 for none.
    static constexpr float kThudSeconds = 9.0f;
};

// The armoured crab: it walks slowly at the tank and crushes it by contact. Its weak spots, the leg
// joints, can be hurt only while the tank stands within its range.
using Karkinus = EliteTemplate<KarkinusValues>;

} // namespace game
