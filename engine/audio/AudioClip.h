#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AudioBackend;

// A sound by name, loaded from <audio directory>/<name>.wav or .ogg on first use and cached. A clip
// that cannot be found or read is logged once and plays as silence: playing it starts nothing.
//
// Clips live until the test reset; game code may keep the pointer.
class AudioClip {
public:
    // Never null for a non-empty name; null for an empty one.
    static AudioClip* Get(std::string_view name);
    // A file for the name exists in the audio folder (or the clip was defined in code).
    static bool Exists(std::string_view name);
    // A clip of a given length with no file and no samples: silent under every backend, but timed by
    // the silent one. Replaces a cached clip of that name.
    static AudioClip* Define(std::string name, double lengthSeconds);

    // Loads every clip of the audio folder stored as a WAV file (the effects, the voices, the short
    // stings) that is not loaded yet, so that the first shot or the first unit of a kind in play reads
    // no file. The compressed tracks are left to the music fields that name them. Once loaded a clip
    // stays, so a second call costs only the walk of the folder.
    static void LoadShortClips();

    // The data root's audio folder unless set; an empty path goes back to that.
    static void SetDirectory(std::filesystem::path directory);
    static std::filesystem::path Directory();

    const std::string& Name() const { return name; }
    double Length() const { return length; }
    bool IsMissing() const { return isMissing; }

    // ---- Used by Audio ----
    // The backend's samples, decoding again if a long clip let go of them; empty when it has none.
    std::shared_ptr<void> AcquireSamples(AudioBackend& backend);
    // Drops every clip's samples: the backend that made them is going away.
    static void DropAllSamples();
    static void Reset();

    // Clips above this size are not kept decoded once their last voice has ended.
    static constexpr size_t kKeepDecodedBytes = 4u << 20;

private:
    AudioClip() = default;
    static AudioClip* Load(std::string_view name);
    // The clip read from a file known to be there; on a bad file, a missing clip and a message.
    static AudioClip* LoadFile(std::string_view name, std::filesystem::path file);
    // Into the cache, its name kept.
    static AudioClip* Cached(std::unique_ptr<AudioClip> clip);

    std::string name;
    std::filesystem::path file;
    double length = 0.0;
    bool isMissing = false;
    bool isDefined = false;
    std::shared_ptr<void> kept;
    std::weak_ptr<void> shared;
};

} // namespace engine
