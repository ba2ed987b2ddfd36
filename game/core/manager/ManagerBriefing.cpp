/*
 * Puts short hints in the side notice, either for the level being played or for a kind of unit.
 * The level hint is a routine that waits, finds its text by level number and then also has the
 * operator speak. The unit hint is found by enum value and is normally given once, because a mark
 * in the save file stops later calls. In both cases an empty text means that no notice appears.
 */
#include "game/core/manager/Manager.h"

#include <array>
#include <string>

#include "game/core/scene/Operator.h"
#include "game/screens/CanvasSideNotice.h"

namespace game {

namespace {

// The radio operator's call sign, which heads every level briefing.
constexpr const char* kOperatorCallSign = "Siri";
// Game seconds a briefing stays in the side notice.
constexpr float kBriefingSeconds = 18.f;

struct LevelBriefing {
    int level;
    const char* text;
};
// Matched by exact number, not by range: level 2 finds no entry and gets neither notice nor voice.
constexpr std::array<LevelBriefing, 3> kLevelBriefings = {{
    {1, "Eliminate targets before they approach the hull"},
    {3, "Dodge missiles by moving sideways from enemies"},
    {8, "Hide behind terrains using the breaks at the bottom left"},
}};

// By EntityClass value; empty where a kind is not briefed.
constexpr std::array<const char*, static_cast<size_t>(EntityClass::Total)> kClassBriefings = {
    "",
    "Weakest melee class, minor attributes",
    "Strong damage and thick armor, overall very dangerous melee class",
    "Exploading melee class causing severe damage on any metalic surfaces",
    "Range class shooting bug shell from distance, has thick armor",
    "",
    "Breeding class, also known as the queen, controls most bug types",
    "Melee class with strong jaw, average attributes",
    "Very fast melee class reaching its target in a blink of en eye",
    "Strongest melee class known to mankind, must destroy from distance",
    "Flying melee class with fast movement, average attributes",
    "Elite class, weakspots are its breathing spores",
    "Melee class spawned from Ungoliant, fast movement",
    "Elite class, accelerates to its target, weakspot is its mouth",
    "Pirate, has missile system, dodge by moving side ways",
    "Pirate, has missile system attached",
    "Pirate, has missile system, thick armors",
    "Pirate, has missile system, thick armors",
    "Pirate, has missile system, thick armors",
    "Pirate, has missile system, dangerous when outnumbered",
    "Pirate, has missile system, dangerous when outnumbered",
    "Pirate, has missile system, dangerous when outnumbered",
    "Pirate, has missile system, dangerous when outnumbered",
    "",
    "",
    "Pirate, has missile system, fast with wheel transformation",
    "Destroy or dodge incoming asteroids",
    "Elite class, has missile system, can teleport from distance",
    "Pirate, has missle system, dangerous with heavy payloads",
    "Pirate, has missle system, dangerous with heavy payloads",
    "Pirate, has missle system, dangerous with heavy payloads",
    "Elite class, its weakspots, leg joints can only be damaged from underneath",
    "Elite class, hide your position by not shooting and destroy its eyes",
    "Pirate, has missile system attached, can jump upward",
    "Pirate, has missile system attached, can jump upward",
    "Elite class, fast but whimpy, weakspot is its chest",
    "Elite class, charges with its shells, weakspot are its eyes",
    "Elite class, ambushes from the ground, weakspot is its tail",
    "Elite class, moves slow, weakspots are its eyes",
};

} // namespace

engine::Routine Manager::SetLevelBriefing() {
    co_await engine::Seconds(4.f);
    while (isLevelBreifingProhibited) co_await engine::Seconds(1.f);
    // Looked up only after both waits, so the text fits the scene that is running by then.
    const std::string text = GetLevelBriefing();
    if (text.empty()) co_return;
    // Notice and voice are tested separately, so a missing notice does not keep the operator
    // silent.
    if (CanvasSideNotice* notice = GetCanvasSideNotice()) notice->Init(kBriefingSeconds, kOperatorCallSign, text, {});
    if (Operator* voice = GetOperator()) voice->Sir();
}

std::string Manager::GetLevelBriefing() {
    const int level = CurLevelIndex();
    for (const LevelBriefing& b : kLevelBriefings)
        if (b.level == level) return b.text;
    // Scenes without a level number count as level 0, which has no entry, so they end here as
    // well.
    return {};
}

void Manager::SetSideNoticeInfoOnEntityClass(EntityClass entityClass, bool showInfoAlways) {
    // With showInfoAlways set, the saved mark is not even read and the hint comes up again for a
    // class already marked.
    if (!showInfoAlways && LoadEntityClassBrief(entityClass)) return;
    const std::string_view text = GetBriefingClass(entityClass);
    if (!text.empty())
        if (CanvasSideNotice* notice = GetCanvasSideNotice())
            notice->Init(kBriefingSeconds, EntityClassName(entityClass), text, {});
    // A class without text is marked too, so its next ordinary call returns at the first test.
    SaveEntityClassBrief(entityClass);
}

std::string_view Manager::GetBriefingClass(EntityClass entityClass) {
    const auto index = static_cast<int32_t>(entityClass);
    // Tested while still signed, since -1 turned into size_t would be a huge index.
    // EntityClass::Total equals the table's size and so is refused as well.
    if (index < 0 || index >= static_cast<int32_t>(kClassBriefings.size())) return {};
    return kClassBriefings[static_cast<size_t>(index)];
}

} // namespace game
