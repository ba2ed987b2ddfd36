#include "engine/audio/SilentAudioBackend.h"

#include "engine/audio/Audio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace engine {

namespace {

// Anything bigger is not a sound effect or a track of this game.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
// Lengths are compared against accumulated frame times; this absorbs their rounding.
constexpr double kEndTolerance = 1e-6;

} // namespace

std::optional<double> SilentAudioBackend::LoaderWavLength(const std::filesystem::path& file) {
    SDL_AudioSpec format;
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &format, &buffer, &bytes)) return std::nullopt;
    SDL_FreeWAV(buffer);
    double frameBytes = static_cast<double>(SDL_AUDIO_BITSIZE(format.format) / 8) * format.channels;
    if (format.freq <= 0 || frameBytes <= 0) return std::nullopt;
    return static_cast<double>(bytes) / frameBytes / format.freq;
}

namespace {

// A file's first bytes, read once: a WAV file's chunk headers are all near its start, and a stream sought
// to each of them read its whole buffer again. Bytes past them are read from the file.
class HeadReader {
public:
    HeadReader(std::ifstream& in, std::uintmax_t size) : in(in) {
        in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(std::min<std::uintmax_t>(size, kBytes)));
        held = static_cast<std::uintmax_t>(in.gcount());
        in.clear();
    }
    // `n` bytes from `at` into `out`; false where the file ends first.
    bool Read(std::uintmax_t at, void* out, size_t n) {
        if (at + n <= held) {
            std::memcpy(out, head + at, n);
            return true;
        }
        in.seekg(static_cast<std::streamoff>(at));
        return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(n)));
    }

private:
    static constexpr size_t kBytes = 512;
    std::ifstream& in;
    unsigned char head[kBytes];
    std::uintmax_t held = 0;
};

uint64_t ReadLe(const unsigned char* p, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A plain WAV file's length from its chunk headers alone, the same double SDL's loader gives
// (LoaderWavLength) without reading and copying out the sound: 8-, 16- or 32-bit PCM (also in the extensible
// form, all bits valid), the format chunk before the data, the data whole in the file and in whole
// frames, the file exactly as long as its header says, and a sample count, if there is one, equal to
// the data's (the loader may cut the data short by one). Empty for anything else, which then goes
// through the loader.
std::optional<double> PlainWavLength(HeadReader& in, std::uintmax_t size) {
    unsigned char head[16];
    if (!in.Read(0, head, 12) || std::memcmp(head + 8, "WAVE", 4) != 0 ||
        ReadLe(head + 4, 4) + 8 != size)
        return std::nullopt;
    uint64_t channels = 0, rate = 0, align = 0, bits = 0;
    std::optional<uint64_t> sampleCount;
    bool hasFormat = false;
    for (std::uintmax_t at = 12; at + 8 <= size;) {
        if (!in.Read(at, head, 8)) return std::nullopt;
        const uint64_t length = ReadLe(head + 4, 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char format[40];
            const size_t known = length >= 40 ? 40 : 16;
            if (hasFormat || length < 16 || !in.Read(at + 8, format, known))
                return std::nullopt;
            channels = ReadLe(format + 2, 2);
            rate = ReadLe(format + 4, 4);
            align = ReadLe(format + 12, 2);
            bits = ReadLe(format + 14, 2);
            // The extensible form: its sub-format is PCM's, and every bit of a sample is valid.
            static constexpr unsigned char kPcmTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            const uint64_t tag = ReadLe(format, 2);
            const bool isPcm = tag == 1 || (tag == 0xFFFE && known == 40 && ReadLe(format + 16, 2) >= 22 &&
                                            ReadLe(format + 18, 2) == bits && ReadLe(format + 24, 2) == 1 &&
                                            std::memcmp(format + 26, kPcmTail, sizeof kPcmTail) == 0);
            if (!isPcm) return std::nullopt;
            hasFormat = true;
        } else if (std::memcmp(head, "fact", 4) == 0) {
            if (sampleCount || length < 4 || !in.Read(at + 8, head, 4)) return std::nullopt;
            sampleCount = ReadLe(head, 4);
        } else if (std::memcmp(head, "data", 4) == 0) {
            const bool isPlain = hasFormat && (bits == 8 || bits == 16 || bits == 32) && channels >= 1 &&
                                 channels <= 8 && rate >= 1 && rate <= 384000 && align == channels * (bits / 8) &&
                                 length % align == 0 && at + 8 + length <= size &&
                                 (!sampleCount || *sampleCount == length / align);
            if (!isPlain) return std::nullopt;
            const double frameBytes = static_cast<double>(static_cast<int>(bits) / 8) * static_cast<int>(channels);
            return static_cast<double>(static_cast<Uint32>(length)) / frameBytes / static_cast<int>(rate);
        }
        at += 8 + length + (length & 1);
    }
    return std::nullopt;
}

// The first page carries the codec's identification packet; the last page's granule position is the
// sample count at the end of the stream.
std::optional<double> OggLength(const std::vector<unsigned char>& d) {
    if (d.size() < 28 || std::memcmp(d.data(), "OggS", 4) != 0) return std::nullopt;
    size_t segments = d[26];
    size_t packet = 27 + segments;
    if (packet + 19 > d.size()) return std::nullopt;
    const unsigned char* p = d.data() + packet;
    double rate = 0.0;
    uint64_t preSkip = 0;
    if (p[0] == 1 && std::memcmp(p + 1, "vorbis", 6) == 0) {
        rate = static_cast<double>(ReadLe(p + 12, 4));
    } else if (std::memcmp(p, "OpusHead", 8) == 0) {
        rate = 48000.0; // Opus counts granules at 48 kHz whatever the input rate was
        preSkip = ReadLe(p + 10, 2);
    } else {
        return std::nullopt;
    }
    if (rate <= 0.0) return std::nullopt;
    for (size_t i = d.size() - 27 + 1; i-- > 0;) {
        if (std::memcmp(d.data() + i, "OggS", 4) != 0 || d[i + 4] != 0) continue;
        uint64_t granule = ReadLe(d.data() + i + 6, 8);
        if (granule == ~uint64_t{0}) continue; // a page on which no packet ends
        if (granule < preSkip) return 0.0;
        return static_cast<double>(granule - preSkip) / rate;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> SilentAudioBackend::ReadLength(const std::filesystem::path& file) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size < 12 || size > kMaxFileBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    HeadReader reader(in, size);
    char magic[4] = {};
    if (!reader.Read(0, magic, 4)) return std::nullopt;
    if (std::memcmp(magic, "RIFF", 4) == 0) {
        if (std::optional<double> plain = PlainWavLength(reader, size)) return plain;
        return LoaderWavLength(file);
    }
    if (std::memcmp(magic, "OggS", 4) != 0) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return OggLength(bytes);
}

std::optional<AudioBackend::Loaded> SilentAudioBackend::Load(const std::filesystem::path& file) {
    auto length = ReadLength(file);
    if (!length) return std::nullopt;
    Loaded loaded;
    loaded.length = *length;
    return loaded;
}

// Every voice here is one the mixer plays, and it plays at most its limit at once.
SilentAudioBackend::SilentAudioBackend() { voices.reserve(Audio::kMaxVoices); }

int SilentAudioBackend::Start(const std::shared_ptr<void>&, double length, float pitch, bool loop,
                              const Mix&) {
    if (!(length > 0.0)) return 0;
    int id = nextVoice++;
    if (nextVoice <= 0) nextVoice = 1;
    voices.push_back(Voice{id, 0.0, length, pitch, loop});
    return id;
}

SilentAudioBackend::Voice* SilentAudioBackend::Find(int voice) {
    // The frame's update asks about its voices in the order they started, which is this list's: the one
    // after the last found is looked at first.
    if (nextLook < voices.size() && voices[nextLook].id == voice) return &voices[nextLook++];
    for (size_t i = 0; i < voices.size(); ++i)
        if (voices[i].id == voice) {
            nextLook = i + 1;
            return &voices[i];
        }
    return nullptr;
}

void SilentAudioBackend::SetMix(int, const Mix&) {}

void SilentAudioBackend::Stop(int voice) {
    std::erase_if(voices, [voice](const Voice& v) { return v.id == voice; });
}

bool SilentAudioBackend::IsSounding(int voice) {
    return Find(voice) != nullptr;
}

double SilentAudioBackend::Time(int voice) {
    const Voice* v = Find(voice);
    return v ? v->time : -1.0;
}

void SilentAudioBackend::Advance(double realDelta) {
    if (isPaused || !(realDelta > 0.0)) return;
    const auto ended = [](const Voice& v) { return !v.loop && v.time >= v.length - kEndTolerance; };
    // Most frames end no voice: the list is walked again only when one did.
    bool anyEnded = false;
    for (Voice& v : voices) {
        v.time += realDelta * static_cast<double>(v.pitch);
        if (v.loop) v.time = std::fmod(v.time, v.length);
        anyEnded |= ended(v);
    }
    if (anyEnded) std::erase_if(voices, ended);
}

} // namespace engine
