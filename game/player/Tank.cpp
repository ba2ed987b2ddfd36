/*
 * Keeps the player's upgrade points and three upgrade levels in static fields and mirrors them to
 * the save file. A raise bumps a level in memory, sounds if a tank is in the scene, then spends a
 * point and writes points and levels together. Points for finished levels are guarded by one saved
 * flag per level, which the reset also deletes.
 */
#include "game/player/Tank.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Statics.h"
#include "engine/platform/SaveFile.h"
#include "game/core/manager/Manager.h"
#include "game/core/progress/SaveAddress.h"

namespace game {

namespace {

// Registers the reset when the program's statics are initialised; the comma expression exists to
// run that call and yields true. The values repeat the header's initialisers, so the two must
// change together.
const bool kStaticsRegistered = (engine::Statics::OnReset([] {
                                     Tank::upgradePoint = 0;
                                     Tank::levelDamage = 0;
                                     Tank::levelDefence = 0;
                                     Tank::levelSpeed = 0;
                                     Tank::maxLevel = 40;
                                 }),
                                 true);

engine::SaveFile& File() {
    (void)kStaticsRegistered;
    return engine::SaveFile::Default();
}

// A missing key leaves `value` untouched. With a cap of 40, a stored 55 loads as 40 and a stored
// -3 as 0.
void LoadClamped(const std::string& key, int& value, int lo, int hi) {
    if (std::optional<int> stored = File().TryLoadInt(SaveAddress(key))) value = std::clamp(*stored, lo, hi);
}

bool CanUpgrade(int level) {
    return Tank::upgradePoint > 0 && level < Tank::maxLevel;
}

void PlayFrom(const engine::Ref<engine::AudioSource>& source) {
    if (engine::AudioSource* a = source.Get()) a->Play();
}

// The address of the key that says a level's point was given: "UpgradePointLevel<level>".
std::string_view PointLevelAddress(int level) {
    char digits[16];
    // to_chars writes no terminator, so the length comes from its end pointer. Level 12 gives the
    // suffix "12".
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, level);
    return SaveAddress(Tank::tagnameUpgradePointLevel, std::string_view(digits, end.ptr - digits));
}

} // namespace

void Tank::Load() {
    constexpr int kNoCap = std::numeric_limits<int>::max();
    LoadClamped(tagnameUpgradePoint, upgradePoint, 0, kNoCap);
    LoadClamped(tagnameDamage, levelDamage, 0, maxLevel);
    LoadClamped(tagnameDefence, levelDefence, 0, maxLevel);
    LoadClamped(tagnameSpeed, levelSpeed, 0, maxLevel);
}

void Tank::Save() {
    File().SaveInt(SaveAddress(tagnameDamage), levelDamage);
    File().SaveInt(SaveAddress(tagnameDefence), levelDefence);
    File().SaveInt(SaveAddress(tagnameSpeed), levelSpeed);
}

void Tank::GiveUpgradePoint(int level) {
    // A missing flag counts as not granted yet.
    if (File().TryLoadBool(PointLevelAddress(level)).value_or(false)) return;
    AddUpgradePoint(level);
}

// Does not look at the flag, so calling it directly grants the point again; GiveUpgradePoint holds
// the once-only check.
void Tank::AddUpgradePoint(int level) {
    ++upgradePoint;
    File().SaveInt(SaveAddress(tagnameUpgradePoint), upgradePoint);
    File().SaveBool(PointLevelAddress(level), true);
}

bool Tank::CanUpgradeDamage() {
    return CanUpgrade(levelDamage);
}
bool Tank::CanUpgradeDefence() {
    return CanUpgrade(levelDefence);
}
bool Tank::CanUpgradeSpeed() {
    return CanUpgrade(levelSpeed);
}

void Tank::UpgradeDamage() {
    // The level must rise before OnUpgradeEnter, which saves all three levels. Without a tank in
    // the scene only the sound is skipped.
    ++levelDamage;
    if (Tank* tank = Manager::GetTank()) PlayFrom(tank->audUpgradeDamage);
    OnUpgradeEnter();
}
void Tank::UpgradeDefence() {
    ++levelDefence;
    if (Tank* tank = Manager::GetTank()) PlayFrom(tank->audUpgradeDefence);
    OnUpgradeEnter();
}
void Tank::UpgradeSpeed() {
    ++levelSpeed;
    if (Tank* tank = Manager::GetTank()) PlayFrom(tank->audUpgradeSpeed);
    OnUpgradeEnter();
}

void Tank::OnUpgradeEnter() {
    upgradePoint = std::max(0, upgradePoint - 1);
    File().SaveInt(SaveAddress(tagnameUpgradePoint), upgradePoint);
    // The raised level goes to the file with the spent point, so quitting before the upgrade screen
    // closes loses neither.
    Save();
}

void Tank::ResetSave() {
    for (const std::string* key : {&tagnameDamage, &tagnameDefence, &tagnameSpeed, &tagnameUpgradePoint})
        if (File().Exists(SaveAddress(*key))) File().Delete(SaveAddress(*key));
    // The memory copies are cleared too, or the next Save would write the old levels back.
    levelDamage = levelDefence = levelSpeed = upgradePoint = 0;
    // Manager::maxLevel bounds the numbered flags here, not the upgrade cap Tank::maxLevel. With
    // its flag gone, a level can grant its point again.
    for (int n = 1; n <= Manager::maxLevel; ++n) {
        if (File().Exists(PointLevelAddress(n))) File().Delete(PointLevelAddress(n));
    }
}

} // namespace game
