/*
 * Loads, saves and applies the settings held in statics, and keeps two groups of audio sources at
 * the volumes those settings give. Load and Save both end in Apply, which passes the volumes on to
 * the listed sources. New sources join through AddAudSF or AddAudBG; both go through AddTo, which
 * also sets the volume at once. The Reset methods change a setting and its stored key but touch no
 * source, so Apply must follow before listed sources take up a reset volume.
 */
#include "game/core/settings/Option.h"

#include <cmath>
#include <optional>
#include <string>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/platform/SaveFile.h"
#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Option);

namespace {

// These must agree with the initial values in the header, which hold until a reset or a load
// replaces them.
constexpr float kDefaultVolumeBg = 0.5f;
constexpr float kDefaultVolumeSf = 0.5f;
constexpr float kDefaultSensi = 0.5f;
constexpr bool kDefaultShadow = false;
constexpr bool kDefaultBloom = false;
constexpr bool kDefaultVibrate = true;

// The comma expression registers the callback during static initialization and then yields true.
// The callback restores values, keys and groups in memory only; the save file is left alone.
const bool kStaticsRegistered = (engine::Statics::OnReset([] {
                                     Option::volumeBg = kDefaultVolumeBg;
                                     Option::volumeSf = kDefaultVolumeSf;
                                     Option::sensi = kDefaultSensi;
                                     Option::shadowEnabled = kDefaultShadow;
                                     Option::bloomEnabled = kDefaultBloom;
                                     Option::vibrateEnabled = kDefaultVibrate;
                                     Option::audBG.clear();
                                     Option::audSF.clear();
                                     Option::tagnameBGM = "OptionBGM";
                                     Option::tagnameSFX = "OptionSFX";
                                     Option::tagnameSensi = "OptionSensi";
                                     Option::tagnameShadow = "OptionShadow";
                                     Option::tagnameBloom = "OptionBloom";
                                     Option::tagnameVibrate = "OptionVibrate";
                                 }),
                                 true);

std::string Address(const std::string& key) {
    return std::string(engine::SaveFile::AddressPrefix) + key;
}

engine::SaveFile& File() {
    return engine::SaveFile::Default();
}

// The save file can be edited by hand: a volume or a sensitivity outside 0..1, or one that is not
// a number at all, must not reach the mixer or the camera; a value of the wrong type is no value.
float LoadUnitFloat(const std::string& key, float fallback) {
    const std::optional<float> v = File().TryLoadFloat(Address(key));
    // The finite check has to come before the clamp: NaN fails both comparisons below and would
    // come through unchanged. Infinity also gives the fallback, while 1.7 becomes 1 and -0.2
    // becomes 0.
    if (!v || !std::isfinite(*v)) return fallback;
    return *v < 0.f ? 0.f : (*v > 1.f ? 1.f : *v);
}

bool LoadFlag(const std::string& key, bool fallback) {
    // An entry that exists but yields no bool gives the fallback and stays in the file until a
    // save or a reset.
    return File().TryLoadBool(Address(key)).value_or(fallback);
}

void ResetKey(const std::string& key) {
    if (File().Exists(Address(key))) File().Delete(Address(key));
}

void AddTo(std::vector<engine::Ref<engine::AudioSource>>& group, const engine::Ref<engine::AudioSource>& aud,
           float volume) {
    (void)kStaticsRegistered;
    // Sources of units made and destroyed all through play join as they are made: the ones gone are
    // let go here, and the group takes room for more than a level holds at once, so that a new unit
    // does not grow it.
    std::erase_if(group, [&aud](const engine::Ref<engine::AudioSource>& held) { return !held || held == aud; });
    engine::AudioSource* source = aud.Get();
    // The purge above has already run, so adding an empty reference still clears out dead entries.
    if (!source) return;
    group.reserve(256);
    group.push_back(aud);
    // The volume is set on joining, so a source made in mid-level does not wait for the next Apply
    // to match its group.
    source->SetVolume(volume);
}

} // namespace

void Option::OnCreate() {
    engine::World::SubscribeAfterLoad(this, [] {
        audBG.clear();
        audSF.clear();
    });
}

void Option::Load() {
    // The keys are independent: a missing one resets its own setting and leaves the other five to
    // be read. In that branch ResetKey finds nothing to delete.
    if (File().Exists(Address(tagnameBGM)))
        volumeBg = LoadUnitFloat(tagnameBGM, kDefaultVolumeBg);
    else
        ResetBGM();
    if (File().Exists(Address(tagnameSFX)))
        volumeSf = LoadUnitFloat(tagnameSFX, kDefaultVolumeSf);
    else
        ResetSFX();
    if (File().Exists(Address(tagnameSensi)))
        sensi = LoadUnitFloat(tagnameSensi, kDefaultSensi);
    else
        ResetSensi();
    if (File().Exists(Address(tagnameShadow)))
        shadowEnabled = LoadFlag(tagnameShadow, kDefaultShadow);
    else
        ResetShadow();
    if (File().Exists(Address(tagnameBloom)))
        bloomEnabled = LoadFlag(tagnameBloom, kDefaultBloom);
    else
        ResetBloom();
    if (File().Exists(Address(tagnameVibrate)))
        vibrateEnabled = LoadFlag(tagnameVibrate, kDefaultVibrate);
    else
        ResetVibrate();
    Apply();
}

void Option::Save() {
    // Values are written as they stand; the limit to 0..1 is enforced when they are read back in
    // Load.
    File().SaveFloat(Address(tagnameBGM), volumeBg);
    File().SaveFloat(Address(tagnameSFX), volumeSf);
    File().SaveFloat(Address(tagnameSensi), sensi);
    File().SaveBool(Address(tagnameShadow), shadowEnabled);
    File().SaveBool(Address(tagnameBloom), bloomEnabled);
    File().SaveBool(Address(tagnameVibrate), vibrateEnabled);
    Apply();
}

void Option::ResetBGM() {
    volumeBg = kDefaultVolumeBg;
    ResetKey(tagnameBGM);
}
void Option::ResetSFX() {
    volumeSf = kDefaultVolumeSf;
    ResetKey(tagnameSFX);
}
void Option::ResetSensi() {
    sensi = kDefaultSensi;
    ResetKey(tagnameSensi);
}
void Option::ResetShadow() {
    shadowEnabled = kDefaultShadow;
    ResetKey(tagnameShadow);
}
void Option::ResetBloom() {
    bloomEnabled = kDefaultBloom;
    ResetKey(tagnameBloom);
}
void Option::ResetVibrate() {
    vibrateEnabled = kDefaultVibrate;
    ResetKey(tagnameVibrate);
}

void Option::Apply() {
    // Only the two volumes need pushing out, since sources hold their own copy; the other settings
    // are just kept in their statics here.
    SetBGM();
    SetSFX();
}

void Option::SetBGM() {
    for (const engine::Ref<engine::AudioSource>& aud : audBG)
        if (engine::AudioSource* source = aud.Get()) source->SetVolume(volumeBg);
}

void Option::SetSFX() {
    // This must be the same scaled volume that AddAudSF gives a joining source, or effects would
    // change loudness at the first Apply.
    const float volume = AudVolumeSfBuffered();
    for (const engine::Ref<engine::AudioSource>& aud : audSF)
        if (engine::AudioSource* source = aud.Get()) source->SetVolume(volume);
}

float Option::AudVolumeSfBuffered() {
    // The default setting of 0.5 gives 0.2, and the full setting of 1 gives 0.4, so no effect is
    // set above 0.4 from here.
    return volumeSf / 2.5f;
}

void Option::AddAudSF(const engine::Ref<engine::AudioSource>& aud) {
    AddTo(audSF, aud, AudVolumeSfBuffered());
}

void Option::AddAudBG(const engine::Ref<engine::AudioSource>& aud) {
    AddTo(audBG, aud, volumeBg);
}

bool Option::IsAllSfxMute() {
    // The test reads each source's own volume, not the volumeSf setting, so a changed setting
    // shows here only after SetSFX has run.
    for (const engine::Ref<engine::AudioSource>& aud : audSF)
        if (const engine::AudioSource* source = aud.Get(); source && source->volume > 0.f) return false;
    return true;
}

} // namespace game
