#include "game/player/Tank.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Statics.h"
#include "engine/platform/SaveFile.h"
#include "game/core/manager/Manager.h"

namespace game {

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] {
                                     Tank::upgradePoint = 0;
                                     Tank::levelDamage = 0;
                                     Tank::levelDefence = 0;
                                     Tank::levelSpeed = 0;
                                     Tank::maxLevel = 40;
                                 }),
                                 true);

std::string Address(const std::string& key) {
    return std::string(Manager::kSaveAddress) + key;
}

engine::SaveFile& File() {
    (void)kStaticsRegistered;
    return engine::SaveFile::Default();
}

void LoadClamped(const std::string& key, int& value, int lo, int hi) {
    if (std::optional<int> stored = File().TryLoadInt(Address(key))) value = std::clamp(*stored, lo, hi);
}

bool CanUpgrade(int level) {
    return Tank::upgradePoint > 0 && level < Tank::maxLevel;
}

void PlayFrom(const engine::Ref<engine::AudioSource>& source) {
    if (engine::AudioSource* a = source.Get()) a->Play();
}

std::string PointLevelKey(int level) {
    return Tank::tagnameUpgradePointLevel + std::to_string(level);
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
    File().SaveInt(Address(tagnameDamage), levelDamage);
    File().SaveInt(Address(tagnameDefence), levelDefence);
    File().SaveInt(Address(tagnameSpeed), levelSpeed);
}

void Tank::GiveUpgradePoint(int level) {
    const std::string key = Address(PointLevelKey(level));
    if (File().TryLoadBool(key).value_or(false)) return;
    AddUpgradePoint(level);
}

void Tank::AddUpgradePoint(int level) {
    ++upgradePoint;
    File().SaveInt(Address(tagnameUpgradePoint), upgradePoint);
    File().SaveBool(Address(PointLevelKey(level)), true);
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
    File().SaveInt(Address(tagnameUpgradePoint), upgradePoint);
    // The raised level goes to the file with the spent point, so quitting before the upgrade screen
    // closes loses neither.
    Save();
}

void Tank::ResetSave() {
    for (const std::string* key : {&tagnameDamage, &tagnameDefence, &tagnameSpeed, &tagnameUpgradePoint})
        if (File().Exists(Address(*key))) File().Delete(Address(*key));
    levelDamage = levelDefence = levelSpeed = upgradePoint = 0;
    for (int n = 1; n <= Manager::maxLevel; ++n) {
        const std::string key = Address(PointLevelKey(n));
        if (File().Exists(key)) File().Delete(key);
    }
}

} // namespace game
