#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "game/bugs/EliteTemplate.h"

namespace game {

// What the Scorpid sets in the elite template.
struct ScorpidValues {
    static constexpr EliteKind kKind = EliteKind::Scorpid;
    static constexpr int kCrawlPoint = -2;
    // The first is the one it walks with; the pace sets the speed of all of them.
    static constexpr std::array kWalkClips{std::string_view("crawlForward"), std::string_view("crawlBackwards"), std::string_view("crawlLeft"), std::string_view("crawlRight")};
    static constexpr std::string_view kIdleClip = "idleBreathe";
    static constexpr std::array kAttackClips{std::string_view("stingerAttack")};
    static constexpr std::array kClipSpeeds{
        std::pair<std::string_view, float>{"death", 0.175f}};
    static constexpr bool kHasContactDamage = false;
    // One bite or sting per attack clip, this long after it starts; otherwise the clip only counts it.
    static constexpr bool kBites = true;
    static constexpr float kStrikeDelay = 0.4f;
    // The heavy thud after its death; 0 for none.
    static constexpr float kThudSeconds = 0.0f;
};

// The ambusher: it stings, and when its hidden count of hits runs out it digs itself in, travels
// underground and comes up again 400 units from the tank.
using Scorpid = EliteTemplate<ScorpidValues>;

} // namespace game
