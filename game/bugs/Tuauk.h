#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "game/bugs/EliteTemplate.h"

namespace game {

// What the Tuauk sets in the elite template.
struct TuaukValues {
    static constexpr EliteKind kKind = EliteKind::Tuauk;
    static constexpr int kCrawlPoint = -10;
    // The first is the one it walks with; the pace sets the speed of all of them.
    static constexpr std::array kWalkClips{std::string_view("crawlForward"), std::string_view("crawlBackwards"), std::string_view("crawlLeft"), std::string_view("crawlRight")};
    static constexpr std::string_view kIdleClip = "idle";
    static constexpr std::array kAttackClips{std::string_view("clawAttackLeft"), std::string_view("clawAttackRight")};
    static constexpr std::array kClipSpeeds{
        std::pair<std::string_view, float>{"clawAttackLeft", 0.8f},
        std::pair<std::string_view, float>{"clawAttackRight", 0.8f},
        std::pair<std::string_view, float>{"claws2HitCombo", 0.8f},
        std::pair<std::string_view, float>{"clawsStinger3HitCombo", 0.8f},
        std::pair<std::string_view, float>{"stingerAttack", 0.8f},
        std::pair<std::string_view, float>{"roarExhaleGas", 0.2f},
        std::pair<std::string_view, float>{"idle", 0.5f},
        std::pair<std::string_view, float>{"death", 0.175f}};
    static constexpr bool kHasContactDamage = false;
    // One bite or sting per attack clip, this long after it starts; otherwise the clip only counts it.
    static constexpr bool kBites = true;
    static constexpr float kStrikeDelay = 0.4f;
    // The heavy thud after its death; 0 for none.
    static constexpr float kThudSeconds = 9.0f;
};

// The breeding host: fast but frail, it bites, backs away from every hit and keeps sending waves of
// creatures while it lives. It is the one elite that dies by itself when its weak spot is gone.
using Tuauk = EliteTemplate<TuaukValues>;

} // namespace game
