/*
 * Keeps typed key-value pairs in memory and mirrors them to one binary file. The first call that
 * needs data loads the file through ReadFile, Parse and ReadRecord; after that lookups scan the
 * record list, whose keys are slices of one shared string. A save or delete changes memory first
 * and then has WriteAll encode every record again and swap the new file in. Reader and writer
 * share the constants and RecordLengthOf, so a change of layout has to be made on both sides. The
 * process-wide instance takes its folder and its flushing rule from a separate configuration,
 * applied by ResetDefault.
 */
#include "engine/platform/SaveFile.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

constexpr std::uint8_t TagMarker = 0x7E;
constexpr std::uint8_t ValueMarker = 0xFF;
constexpr std::uint8_t Terminator = 0x7B;

// These ids are part of the file format: with a changed value, records already on disk would stop
// the parser as unknown types.
constexpr std::uint32_t IntTypeId = 0xE2A80856u;
constexpr std::uint32_t FloatTypeId = 0x6E3ED76Bu;
constexpr std::uint32_t BoolTypeId = 0xAD4D7C9Cu;

// Bytes after the length field: value marker, type id, value, terminator.
constexpr std::int32_t WideRecordLength = 1 + 4 + 4 + 1;
// Comes to 7 against 10 for the wide record, so the length alone tells a bool from the other two
// types.
constexpr std::int32_t BoolRecordLength = 1 + 4 + 1 + 1;

// A key length needs at most five groups of seven bits to reach 32 bits.
constexpr int MaxVarintBytes = 5;
// The most bytes a record takes besides its key: marker, key length, record length and the longest value.
constexpr std::size_t MaxRecordOverhead = 1 + MaxVarintBytes + 4 + WideRecordLength;

// The game's own keys: its levels' scores and high scores, its kinds of enemy briefed, a few settings.
constexpr std::size_t SpareRecords = 256;
// Averages 32 bytes a key over the 256 spare records. Going past either reserve only costs a
// reallocation.
constexpr std::size_t SpareKeyBytes = 8192;

std::uint32_t TypeIdOf(SaveFile::ValueType type) {
    switch (type) {
    case SaveFile::ValueType::Int:
        return IntTypeId;
    case SaveFile::ValueType::Float:
        return FloatTypeId;
    case SaveFile::ValueType::Bool:
        return BoolTypeId;
    }
    // Reached only by a value outside the enum; 0 is none of the ids ReadRecord accepts.
    return 0;
}

std::int32_t RecordLengthOf(SaveFile::ValueType type) {
    return type == SaveFile::ValueType::Bool ? BoolRecordLength : WideRecordLength;
}

// Exists, Find, Store and Delete all pass their key through here, so both spellings reach the same
// record. A key without the prefix comes back unchanged.
std::string_view StripAddress(std::string_view key) {
    if (key.starts_with(SaveFile::AddressPrefix)) key.remove_prefix(SaveFile::AddressPrefix.size());
    return key;
}

// Lowest byte first by shifting, so the file does not depend on the byte order of the machine.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((v >> 16) & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((v >> 24) & 0xFFu));
}

// Seven bits a byte, lowest group first, with the top bit set while more follow. 300 becomes AC
// 02: 300 & 0x7F is 0x2C, plus 0x80, then 300 >> 7 is 2. Zero still writes one byte.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80u) {
        out.push_back(static_cast<std::uint8_t>((v & 0x7Fu) | 0x80u));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

// Every read is checked against the end of the buffer; a failed read leaves the cursor where it was.
struct Cursor {
    // Held by reference: the vector must outlive the cursor and every key view taken from it.
    const std::vector<std::uint8_t>& bytes;
    std::size_t pos = 0;

    // Cannot wrap below zero, because pos only moves forward after a check that the bytes are
    // there.
    std::size_t Remaining() const { return bytes.size() - pos; }

    bool Byte(std::uint8_t& out) {
        if (Remaining() < 1) return false;
        out = bytes[pos++];
        return true;
    }

    bool U32(std::uint32_t& out) {
        if (Remaining() < 4) return false;
        out = static_cast<std::uint32_t>(bytes[pos]) | (static_cast<std::uint32_t>(bytes[pos + 1]) << 8) |
              (static_cast<std::uint32_t>(bytes[pos + 2]) << 16) |
              (static_cast<std::uint32_t>(bytes[pos + 3]) << 24);
        pos += 4;
        return true;
    }
};

// Returns nullptr on success, otherwise what was wrong with the record.
const char* ReadVarint(Cursor& in, std::uint32_t& out) {
    // Five groups carry up to 35 bits, so the sum needs 64 bits for the range check below to see
    // an overflow.
    std::uint64_t value = 0;
    for (int i = 0; i < MaxVarintBytes; ++i) {
        std::uint8_t b = 0;
        if (!in.Byte(b)) return "file ends inside the key length";
        value |= static_cast<std::uint64_t>(b & 0x7Fu) << (7 * i);
        // A clear top bit ends the number. AC 02 gives 0x2C + (2 << 7) = 300. In a fifth byte only
        // the low four bits still fit in 32.
        if ((b & 0x80u) == 0) {
            if (value > 0xFFFFFFFFu) return "key length over 32 bits";
            out = static_cast<std::uint32_t>(value);
            return nullptr;
        }
    }
    return "key length over 32 bits";
}

struct ParsedRecord {
    // Points into the bytes being parsed.
    std::string_view key;
    SaveFile::ValueType type = SaveFile::ValueType::Int;
    std::uint32_t bits = 0;
};

// Returns nullptr on success, otherwise a text for the log. After a failure the cursor may stand
// inside the record and out may be half filled, so the caller has to stop there.
const char* ReadRecord(Cursor& in, ParsedRecord& out) {
    std::uint8_t marker = 0;
    if (!in.Byte(marker) || marker != TagMarker) return "bad tag marker";

    std::uint32_t keyLength = 0;
    if (const char* problem = ReadVarint(in, keyLength)) return problem;
    // Checked before the view is made and pos moves, so a huge length in a damaged file cannot
    // reach past the buffer.
    if (keyLength > in.Remaining()) return "file ends inside the key";
    out.key = std::string_view(reinterpret_cast<const char*>(in.bytes.data() + in.pos), keyLength);
    in.pos += keyLength;

    std::uint32_t rawLength = 0;
    if (!in.U32(rawLength)) return "file ends inside the record length";
    // A length with the top bit set turns negative here and fails the comparison, so the later
    // cast to size_t only sees 7 or 10.
    const auto recordLength = static_cast<std::int32_t>(rawLength);
    if (recordLength != WideRecordLength && recordLength != BoolRecordLength) return "bad record length";
    if (static_cast<std::size_t>(recordLength) > in.Remaining()) return "file ends inside the record";

    // The results of this read and the type id's can be ignored: at least 7 bytes are known to
    // remain, and these two take 5.
    std::uint8_t valueMarker = 0;
    in.Byte(valueMarker);
    if (valueMarker != ValueMarker) return "bad value marker";

    std::uint32_t typeId = 0;
    in.U32(typeId);
    if (typeId == IntTypeId) {
        out.type = SaveFile::ValueType::Int;
    } else if (typeId == FloatTypeId) {
        out.type = SaveFile::ValueType::Float;
    } else if (typeId == BoolTypeId) {
        out.type = SaveFile::ValueType::Bool;
    } else {
        return "unknown type id";
    }
    // An int id with the bool length would otherwise take its value from bytes beyond its own
    // record.
    if (recordLength != RecordLengthOf(out.type)) return "record length does not match the type";

    // The length check above guarantees the value and terminator are in the buffer.
    if (out.type == SaveFile::ValueType::Bool) {
        std::uint8_t b = 0;
        in.Byte(b);
        if (b > 1) return "bad bool value";
        out.bits = b;
    } else {
        in.U32(out.bits);
    }

    std::uint8_t terminator = 0;
    in.Byte(terminator);
    if (terminator != Terminator) return "bad terminator";
    return nullptr;
}

// Call it right after the failing call, since a later library call may overwrite errno.
std::string ErrnoText() {
    return std::strerror(errno);
}

// write may accept fewer bytes than offered, so the loop goes on from done. An interrupted call is
// repeated; on any other error errno is left for the caller to report.
bool WriteFully(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// An empty testDirectory means the user data directory.
struct DefaultState {
    std::filesystem::path testDirectory;
    bool isScratch = false;
};

DefaultState& DefaultConfig() {
    static DefaultState state;
    return state;
}

std::filesystem::path DefaultDirectory() {
    const auto& testDirectory = DefaultConfig().testDirectory;
    return testDirectory.empty() ? SaveFile::UserDataDirectory() : testDirectory;
}

} // namespace

SaveFile::SaveFile(std::filesystem::path directory) {
    Reload(std::move(directory));
}

// The directory is looked up only when the instance is first built; later changes reach it through
// Reload, which keeps the object and so the reference.
SaveFile& SaveFile::Default() {
    static SaveFile instance(DefaultDirectory());
    return instance;
}

void SaveFile::SetDirectoryForTests(std::filesystem::path directory) {
    DefaultConfig().testDirectory = std::move(directory);
    // Cleared so that an earlier scratch setting does not leave the next directory unflushed.
    DefaultConfig().isScratch = false;
    ResetDefault();
}

void SaveFile::SetScratchDirectory(std::filesystem::path directory) {
    // Runs first because it switches isScratch off. The flag is then set from the stored path, as
    // the argument has been moved away, and the second reset below carries it into the instance.
    SetDirectoryForTests(std::move(directory));
    // The player's own folder is never scratch.
    DefaultConfig().isScratch = !DefaultConfig().testDirectory.empty();
    ResetDefault();
}

void SaveFile::ResetDefault() {
    SaveFile& file = Default();
    file.Reload(DefaultDirectory());
    // Reload leaves this flag alone, so it is set anew on each reset.
    file.isFlushed = !DefaultConfig().isScratch;
}

std::filesystem::path SaveFile::UserDataDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An empty value is not absolute either, so it falls through to HOME like a relative one.
    // Without HOME the path starts at the working directory.
    if (dataHome != nullptr && std::filesystem::path(dataHome).is_absolute())
        return std::filesystem::path(dataHome) / "ironhull";
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = (home != nullptr && *home != '\0') ? home : ".";
    return base / ".local" / "share" / "ironhull";
}

// Writes nothing: each save has already tried to reach the disk, so only changes whose write
// failed are lost. The next access loads from the new path.
void SaveFile::Reload(std::filesystem::path newDirectory) {
    directory = std::move(newDirectory);
    filePath = directory / FileName;
    records.clear();
    keyText.clear();
    isLoaded = false;
}

void SaveFile::EnsureLoaded() {
    if (isLoaded) return;
    // Set before the read, so a file that cannot be read is reported once and not tried again on
    // every lookup.
    isLoaded = true;
    ReadFile();
    KeepRoom();
}

// Must follow ReadFile, so that the spare room comes on top of what was loaded. With 10 records
// and 200 key bytes it asks for 266 records and 8392 key bytes; at exactly those capacities the
// write buffer gets 8392 + 266 * 20 = 13712 bytes. The 16 characters for tempName cover the 11 of
// its suffix.
void SaveFile::KeepRoom() {
    records.reserve(records.size() + SpareRecords);
    keyText.reserve(keyText.size() + SpareKeyBytes);
    writeBuffer.reserve(keyText.capacity() + records.capacity() * MaxRecordOverhead);
    tempName.reserve(filePath.native().size() + 16);
}

void SaveFile::ReadFile() {
    // Plain POSIX reads: a save path that turns out to be a directory or unreadable must give an empty
    // save and a log line, and iostreams may throw on such read errors.
    const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) // no save yet is the normal first start, not worth a line
            Log::Write("engine: cannot read save file " + filePath.string() + ": " + ErrnoText() +
                       "; starting empty");
        return;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (;;) {
        // Opening a directory read-only can succeed, in which case the error only shows up here.
        // Bytes read before an error are dropped unparsed.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            Log::Write("engine: cannot read save file " + filePath.string() + ": " + ErrnoText() +
                       "; starting empty");
            ::close(fd);
            return;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    Parse(bytes);
}

void SaveFile::Parse(const std::vector<std::uint8_t>& bytes) {
    Cursor in{bytes};
    while (in.Remaining() > 0) {
        // Kept for the log line, as the cursor has moved on by the time a problem is known.
        const std::size_t start = in.pos;
        ParsedRecord parsed;
        if (const char* problem = ReadRecord(in, parsed)) {
            Log::Write("engine: save file " + filePath.string() + ": " + problem + " in the record at byte " +
                       std::to_string(start) + "; ignoring the rest of the file");
            return;
        }
        // A repeated key takes its last record; it keeps the place of the first.
        if (Record* r = FindRecord(parsed.key)) {
            // A file holding A=1, B=2, A=3 loads as A=3, B=2.
            r->type = parsed.type;
            r->bits = parsed.bits;
        } else {
            AddRecord(parsed.key, parsed.type, parsed.bits);
        }
    }
}

// The pointer is good only until records is next added to or erased from. Keys are unique because
// Parse and Store both look here before they add.
SaveFile::Record* SaveFile::FindRecord(std::string_view key) {
    for (Record& r : records)
        if (KeyOf(r) == key) return &r;
    return nullptr;
}

void SaveFile::AddRecord(std::string_view key, ValueType type, std::uint32_t bits) {
    // Taken before the append, when the old end of the text is where the new key begins.
    const auto start = static_cast<std::uint32_t>(keyText.size());
    keyText.append(key);
    records.push_back({start, static_cast<std::uint32_t>(key.size()), type, bits});
}

const SaveFile::Record* SaveFile::Find(std::string_view key, ValueType type) {
    EnsureLoaded();
    const Record* r = FindRecord(StripAddress(key));
    return r && r->type == type ? r : nullptr;
}

// Looks at the key alone, so it can be true while a load of another type still finds nothing.
bool SaveFile::Exists(std::string_view key) {
    EnsureLoaded();
    return FindRecord(StripAddress(key)) != nullptr;
}

std::optional<bool> SaveFile::TryLoadBool(std::string_view key) {
    const Record* r = Find(key, ValueType::Bool);
    if (r == nullptr) return std::nullopt;
    return r->bits != 0;
}

std::optional<int> SaveFile::TryLoadInt(std::string_view key) {
    const Record* r = Find(key, ValueType::Int);
    if (r == nullptr) return std::nullopt;
    // Undoes the cast in SaveInt: -1 is stored as 0xFFFFFFFF and comes back as -1.
    return static_cast<std::int32_t>(r->bits);
}

std::optional<float> SaveFile::TryLoadFloat(std::string_view key) {
    const Record* r = Find(key, ValueType::Float);
    if (r == nullptr) return std::nullopt;
    // Copies the bit pattern without converting the number: 1.0f is held as 0x3F800000.
    return std::bit_cast<float>(r->bits);
}

// The plain loads cannot tell a missing key from a stored false or zero; a caller that needs the
// difference uses the Try versions.
bool SaveFile::LoadBool(std::string_view key) {
    return TryLoadBool(key).value_or(false);
}
int SaveFile::LoadInt(std::string_view key) {
    return TryLoadInt(key).value_or(0);
}
float SaveFile::LoadFloat(std::string_view key) {
    return TryLoadFloat(key).value_or(0.0f);
}

void SaveFile::SaveBool(std::string_view key, bool value) {
    Store(key, ValueType::Bool, value ? 1u : 0u);
}

void SaveFile::SaveInt(std::string_view key, int value) {
    Store(key, ValueType::Int, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

void SaveFile::SaveFloat(std::string_view key, float value) {
    Store(key, ValueType::Float, std::bit_cast<std::uint32_t>(value));
}

// Saving under another type replaces the old value, which then reads as absent under its former
// type. Memory changes before the write, so a value whose write failed goes out with the next one
// that succeeds.
void SaveFile::Store(std::string_view key, ValueType type, std::uint32_t bits) {
    EnsureLoaded();
    key = StripAddress(key);
    if (Record* r = FindRecord(key)) {
        r->type = type;
        r->bits = bits;
    } else {
        AddRecord(key, type, bits);
    }
    WriteAll();
}

void SaveFile::Delete(std::string_view key) {
    EnsureLoaded();
    Record* r = FindRecord(StripAddress(key));
    if (!r) return;
    // A copy, because the erase moves the following records down over the one r points at.
    const Record gone = *r;
    records.erase(records.begin() + (r - records.data()));
    // Its key leaves the text too, so that keys deleted and saved again do not pile up there.
    keyText.erase(gone.keyStart, gone.keyLength);
    // Keys AB, CDE and F start at 0, 2 and 5; once CDE is gone, F has to start at 2.
    for (Record& later : records)
        if (later.keyStart > gone.keyStart) later.keyStart -= gone.keyLength;
    WriteAll();
}

// Must mirror ReadRecord step for step. Key A with the int 5 gives 7E 01 41, then the length 0A 00
// 00 00, FF, the type id 56 08 A8 E2, the value 05 00 00 00 and 7B: 17 bytes.
void SaveFile::AppendRecord(std::vector<std::uint8_t>& out, std::string_view key, ValueType type,
                            std::uint32_t bits) {
    out.push_back(TagMarker);
    PutVarint(out, key.size());
    for (char c : key)
        out.push_back(static_cast<std::uint8_t>(c));
    PutU32(out, static_cast<std::uint32_t>(RecordLengthOf(type)));
    out.push_back(ValueMarker);
    PutU32(out, TypeIdOf(type));
    if (type == ValueType::Bool) {
        out.push_back(static_cast<std::uint8_t>(bits != 0 ? 1 : 0));
    } else {
        PutU32(out, bits);
    }
    out.push_back(Terminator);
}

// The encoders take the key as given; an address prefix would become part of it.
std::vector<std::uint8_t> SaveFile::EncodeInt(std::string_view key, int value) {
    std::vector<std::uint8_t> out;
    AppendRecord(out, key, ValueType::Int, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
    return out;
}

std::vector<std::uint8_t> SaveFile::EncodeFloat(std::string_view key, float value) {
    std::vector<std::uint8_t> out;
    AppendRecord(out, key, ValueType::Float, std::bit_cast<std::uint32_t>(value));
    return out;
}

std::vector<std::uint8_t> SaveFile::EncodeBool(std::string_view key, bool value) {
    std::vector<std::uint8_t> out;
    AppendRecord(out, key, ValueType::Bool, value ? 1u : 0u);
    return out;
}

void SaveFile::WriteAll() {
    std::vector<std::uint8_t>& bytes = writeBuffer;
    bytes.clear();
    for (const Record& r : records)
        AppendRecord(bytes, KeyOf(r), r.type, r.bits);

    const auto fail = [&](const std::string& what) {
        Log::Write("engine: cannot write save file " + filePath.string() + ": " + what +
                   "; the change is kept in memory only");
    };

    // An empty directory means the file lies in the working directory, so there is nothing to
    // create. A folder that already exists is no error.
    if (!directory.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(directory, ec);
        if (ec) return fail(ec.message());
    }

    // Same directory as the target so the rename never crosses file systems, and a name of this
    // write's own, created exclusively: a second running copy of the game writing the same folder
    // must never truncate or rename a temporary file that is still being written.
    tempName.assign(filePath.native());
    // mkostemp overwrites the six X characters with the name it chose, so the template is built
    // afresh for every write.
    tempName.append(".tmp-XXXXXX");
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) return fail(ErrnoText());
    // Points into tempName, which must stay unchanged until the rename or unlink is done.
    const char* tempPath = tempName.c_str();
    // The mode an ordinary new file gets, not the private one of a temporary file.
    (void)::fchmod(fd, 0644);

    // The flush comes before the rename, so that the save's name does not pass to contents the
    // disk may not hold yet.
    bool isWritten = WriteFully(fd, bytes) && (!isFlushed || ::fsync(fd) == 0);
    // The text is taken before close, which could replace errno.
    std::string problem = isWritten ? std::string() : ErrnoText();
    // close can report a late write error, so it counts as a failed write, but an earlier problem
    // keeps its own message.
    if (::close(fd) != 0 && isWritten) {
        isWritten = false;
        problem = ErrnoText();
    }
    // The rename replaces the old save in one step and runs only after a complete write; on any
    // failure above, the old file stays as it was.
    if (isWritten && ::rename(tempPath, filePath.c_str()) != 0) {
        isWritten = false;
        problem = ErrnoText();
    }
    if (!isWritten) {
        ::unlink(tempPath);
        return fail(problem);
    }

    if (!isFlushed) return;
    // Make the rename itself durable; losing this only risks the previous save coming back after a
    // power cut, so a failure here is not worth a log line.
    const int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace engine
