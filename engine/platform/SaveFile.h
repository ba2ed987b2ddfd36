#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Key-value store behind the player's progress. The whole file is parsed once, on first use, and every
// read is served from memory; every save or delete rewrites the file through a temporary file and a
// rename, so a crash mid-write leaves either the old file or the new one, never half of each.
//
// The file sits outside the game's control (players can edit it), so the parser trusts nothing: on the
// first damaged record it keeps what it has read so far, logs one line and ignores the rest.
//
// Keys may be given bare ("CurReachedLevel") or as the address the game code uses
// ("save.txt?tag=CurReachedLevel"). A key stored with another type than the one asked for reads as absent.
class SaveFile {
public:
    enum class ValueType : std::uint8_t { Int, Float, Bool };

    static constexpr std::string_view FileName = "save.txt";
    static constexpr std::string_view AddressPrefix = "save.txt?tag=";

    // The file is <directory>/save.txt; nothing is read until the first call that needs it.
    explicit SaveFile(std::filesystem::path directory);

    // Process-wide instance. The returned reference stays valid for the life of the process, also across
    // ResetDefault() and SetDirectoryForTests().
    static SaveFile& Default();
    // Points the process-wide instance at `directory` and drops its in-memory state. An empty path goes
    // back to the user data directory.
    static void SetDirectoryForTests(std::filesystem::path directory);
    // The same for a folder that is removed when the run ends (a bot's own): its writes still replace
    // the file whole, but are not forced out to the disk, which nobody would read after a power cut.
    static void SetScratchDirectory(std::filesystem::path directory);
    // Drops the in-memory state of the process-wide instance; the next call re-reads the file from the
    // directory currently configured (the test directory, if one was set).
    static void ResetDefault();
    // $XDG_DATA_HOME/ironhull, or $HOME/.local/share/ironhull when that is unset or not absolute.
    static std::filesystem::path UserDataDirectory();

    bool Exists(std::string_view key);

    bool LoadBool(std::string_view key);
    int LoadInt(std::string_view key);
    float LoadFloat(std::string_view key);

    std::optional<bool> TryLoadBool(std::string_view key);
    std::optional<int> TryLoadInt(std::string_view key);
    std::optional<float> TryLoadFloat(std::string_view key);

    void SaveBool(std::string_view key, bool value);
    void SaveInt(std::string_view key, int value);
    void SaveFloat(std::string_view key, float value);

    void Delete(std::string_view key);

    const std::filesystem::path& FilePath() const { return filePath; }

    // The byte layout of a single record, exactly as it is written to disk.
    static std::vector<std::uint8_t> EncodeInt(std::string_view key, int value);
    static std::vector<std::uint8_t> EncodeFloat(std::string_view key, float value);
    static std::vector<std::uint8_t> EncodeBool(std::string_view key, bool value);

private:
    struct Record {
        // The key's place in keyText.
        std::uint32_t keyStart;
        std::uint32_t keyLength;
        ValueType type;
        // The raw 32-bit payload: int bits, float bits, or 0/1.
        std::uint32_t bits;
    };

    void EnsureLoaded();
    void ReadFile();
    void Reload(std::filesystem::path directory);
    void Parse(const std::vector<std::uint8_t>& bytes);
    const Record* Find(std::string_view key, ValueType type);
    void Store(std::string_view key, ValueType type, std::uint32_t bits);
    void WriteAll();
    std::string_view KeyOf(const Record& r) const { return {keyText.data() + r.keyStart, r.keyLength}; }
    Record* FindRecord(std::string_view key);
    void AddRecord(std::string_view key, ValueType type, std::uint32_t bits);
    // Room for the keys a session adds (a kind of enemy first met, a level's first score), so that
    // a save in play costs no heap call.
    void KeepRoom();

    static void AppendRecord(std::vector<std::uint8_t>& out, std::string_view key, ValueType type,
                             std::uint32_t bits);

    std::filesystem::path directory;
    std::filesystem::path filePath;
    std::vector<Record> records;
    // Every record's key, one after another: a new key costs no string of its own.
    std::string keyText;
    // The file's bytes as last written, and the temporary file's name, kept from write to write.
    std::vector<std::uint8_t> writeBuffer;
    std::string tempName;
    bool isLoaded = false;
    // Each write waits until the disk holds it: off only for a scratch folder.
    bool isFlushed = true;
};

} // namespace engine
