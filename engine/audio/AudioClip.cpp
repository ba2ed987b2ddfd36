#include "engine/audio/AudioClip.h"

#include <functional>
#include <string_view>
#include <unordered_map>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Names.h"
#include "engine/core/TextHash.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {

struct ClipCache {
    // Never destroyed: clips may hold mixer chunks, which must not be freed after the device closes
    // at exit.
    // Looked up by the caller's string_view, so that a sound played in play makes no string.
    std::unordered_map<std::string, std::unique_ptr<AudioClip>, TextHash, std::equal_to<>> clips;
    // Empty: the audio folder of the data root.
    std::filesystem::path directory;
    // The folder whose short clips are all loaded: each level start asks again, and the folder does
    // not change under a running game, so it is walked once.
    std::filesystem::path walked;
};

ClipCache& Cache() {
    static ClipCache& cache = *new ClipCache;
    return cache;
}

// Clip names come from data: keep them inside the audio directory.
bool IsSafeName(std::string_view name) {
    std::filesystem::path p{std::string(name)};
    if (p.is_absolute() || p.has_root_name()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return name.find('\\') == std::string_view::npos;
}

} // namespace

AudioClip* AudioClip::Cached(std::unique_ptr<AudioClip> clip) {
    // A source given the clip in play keeps its name as a kept text: kept now, it costs nothing then.
    KeptName(clip->name);
    AudioClip* raw = clip.get();
    Cache().clips[raw->name] = std::move(clip);
    return raw;
}

AudioClip* AudioClip::Get(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& clips = Cache().clips;
    auto it = clips.find(name);
    if (it != clips.end()) return it->second.get();
    return Load(name);
}

bool AudioClip::Exists(std::string_view name) {
    if (name.empty()) return false;
    auto& clips = Cache().clips;
    if (auto it = clips.find(name); it != clips.end()) return !it->second->isMissing;
    if (!IsSafeName(name)) return false;
    for (const char* extension : {".wav", ".ogg"}) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(Directory() / (std::string(name) + extension), ec)) return true;
    }
    return false;
}

AudioClip* AudioClip::Load(std::string_view name) {
    if (IsSafeName(name)) {
        for (const char* extension : {".wav", ".ogg"}) {
            std::filesystem::path file = Directory() / (std::string(name) + extension);
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) return LoadFile(name, std::move(file));
        }
    }
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->name = std::string(name);
    clip->isMissing = true;
    Log::Write("engine: audio clip \"" + clip->name + "\" not found");
    return Cached(std::move(clip));
}

AudioClip* AudioClip::LoadFile(std::string_view name, std::filesystem::path file) {
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->name = std::string(name);
    clip->isMissing = true;
    auto loaded = Audio::Backend().Load(file);
    if (!loaded) {
        Log::Write("engine: audio clip \"" + clip->name + "\" could not be read from " + file.string());
        return Cached(std::move(clip));
    }
    clip->file = std::move(file);
    clip->length = loaded->length;
    clip->isMissing = false;
    if (loaded->bytes > kKeepDecodedBytes)
        clip->shared = loaded->samples;
    else
        clip->kept = loaded->samples;
    return Cached(std::move(clip));
}

void AudioClip::LoadShortClips() {
    const std::filesystem::path directory = Directory();
    if (Cache().walked == directory) return;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(directory, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& file = it->path();
        if (file.extension() != ".wav" || !it->is_regular_file(ec)) continue;
        // The name a clip is asked for by: its path in the folder, without the extension.
        std::filesystem::path name = file.lexically_relative(directory);
        name.replace_extension();
        const std::string key = name.generic_string();
        if (Cache().clips.contains(key)) continue;
        // The walk has found the file and its kind: it is read once, not looked for again.
        if (IsSafeName(key))
            LoadFile(key, file);
        else
            Load(key);
    }
    if (!ec) Cache().walked = directory;
}

AudioClip* AudioClip::Define(std::string name, double lengthSeconds) {
    std::unique_ptr<AudioClip> clip(new AudioClip());
    clip->name = std::move(name);
    clip->length = lengthSeconds > 0.0 ? lengthSeconds : 0.0;
    clip->isDefined = true;
    return Cached(std::move(clip));
}

void AudioClip::SetDirectory(std::filesystem::path directory) {
    Cache().directory = std::move(directory);
}
std::filesystem::path AudioClip::Directory() {
    const auto& set = Cache().directory;
    return set.empty() ? Resources::DataRoot() / "audio" : set;
}

std::shared_ptr<void> AudioClip::AcquireSamples(AudioBackend& backend) {
    if (isMissing || isDefined) return nullptr;
    if (kept) return kept;
    if (auto live = shared.lock()) return live;
    if (backend.IsSilent()) return nullptr;
    // Decoded before under another backend, or a long clip that let go of its samples.
    auto loaded = backend.Load(file);
    if (!loaded || !loaded->samples) return nullptr;
    if (loaded->bytes > kKeepDecodedBytes)
        shared = loaded->samples;
    else
        kept = loaded->samples;
    return loaded->samples;
}

void AudioClip::DropAllSamples() {
    for (auto& [name, clip] : Cache().clips) {
        clip->kept.reset();
        clip->shared.reset();
    }
}

void AudioClip::Reset() {
    ClipCache& cache = Cache();
    cache.clips.clear();
    cache.directory.clear();
    cache.walked.clear();
}

} // namespace engine
