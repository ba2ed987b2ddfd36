#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// The six user settings, kept in statics for the whole run, and the two volume groups: every music
// source in one, every sound-effect source in the other, so that a change of volume reaches all of
// them at once.
//
// The component itself only empties both groups after every scene load, so it belongs on an object
// that is kept across loads (one placed in a scene would be gone before the notification fires).
class Option : public engine::Component {
public:
    void OnCreate() override;

    // ---- Settings (static defaults) ----
    static inline float volumeBg = 0.5f;
    static inline float volumeSf = 0.5f;
    static inline float sensi = 0.5f;
    static inline bool shadowEnabled = false;
    static inline bool bloomEnabled = false;
    static inline bool vibrateEnabled = true;

    // ---- Volume groups ----
    static inline std::vector<engine::Ref<engine::AudioSource>> audBG;
    static inline std::vector<engine::Ref<engine::AudioSource>> audSF;

    // ---- Save keys ----
    static inline std::string tagnameBGM = "OptionBGM";
    static inline std::string tagnameSFX = "OptionSFX";
    static inline std::string tagnameSensi = "OptionSensi";
    static inline std::string tagnameShadow = "OptionShadow";
    static inline std::string tagnameBloom = "OptionBloom";
    static inline std::string tagnameVibrate = "OptionVibrate";

    // Each stored setting, or its default when absent; then the volumes are applied.
    static void Load();
    // Writes all six, then applies the volumes.
    static void Save();
    // Each puts its setting back to the default and forgets the stored value.
    static void ResetBGM();
    static void ResetSFX();
    static void ResetSensi();
    static void ResetShadow();
    static void ResetBloom();
    static void ResetVibrate();

    static void Apply();
    static void SetBGM();
    static void SetSFX();
    // Effects play well below the music at the same setting.
    static float AudVolumeSfBuffered();
    // The source ends up listed once, last, at its group's volume; a source that is gone only loses
    // its old entry.
    static void AddAudSF(const engine::Ref<engine::AudioSource>& aud);
    static void AddAudBG(const engine::Ref<engine::AudioSource>& aud);
    // No listed effect that still exists is above volume 0 (an empty group counts as mute).
    static bool IsAllSfxMute();
};

} // namespace game
