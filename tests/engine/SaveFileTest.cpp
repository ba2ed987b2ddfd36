/*
 * Exercises a keyed store that keeps its records in one binary file, from the bytes of a single
 * record up to two processes saving at once. Tests work in a temporary folder made by the fixture,
 * and helpers read and write the save file directly, so the store is checked against raw bytes and
 * not only against itself. A value is often saved through one instance and loaded through a fresh
 * one, because an instance that has already loaded answers from memory. Captured log lines show
 * whether damage or a failed write was reported, and how often.
 */
#include "engine/platform/SaveFile.h"

#include "engine/core/Log.h"
#include "tools/allocations/AllocationCounter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Joins byte runs in the order given, so an expected file can be written as a list of records or
// of record fields.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes KeyBytes(std::string_view key) {
    return Bytes(key.begin(), key.end());
}

class SaveFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X characters inside the string it is given, so it needs a writable
    // buffer, and `pattern` holds the real folder name only after the call. A null result is a
    // fatal failure here, which keeps the test body from running without a folder.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ironhull-savefile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        Log::StartCapture();
        Log::ClearCaptured();
    }

    void TearDown() override {
        Log::StopCapture();
        Log::ClearCaptured();
        std::error_code ec;
        // A test may have taken away write permission on the folder, and without it the entries
        // inside could not be removed. The error code overloads keep a failed cleanup from
        // throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    fs::path SavePath() const { return dir / "save.txt"; }

    // Reads the file past the store, so it shows what is really on disk. A missing file gives no
    // bytes, just as an empty one does.
    Bytes ReadSave() const {
        std::ifstream in(SavePath(), std::ios::binary);
        return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Plants file contents without going through the store, which is how damaged, repeated or
    // outside edits are set up. An instance that has already loaded does not notice the change.
    void WriteSave(const Bytes& bytes) const {
        std::ofstream out(SavePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Counts captured lines that start with the engine prefix and contain the given text. The
    // default empty text is found in any line, so it counts all engine lines.
    static std::size_t EngineLogLines(std::string_view containing = "") {
        std::size_t n = 0;
        for (const std::string& line : Log::Captured())
            n += line.starts_with("engine: ") && line.find(containing) != std::string::npos ? 1 : 0;
        return n;
    }

    // What a write leaves beside the save file under its temporary names.
    static std::vector<std::string> TemporaryFiles(const fs::path& folder) {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code overload, a folder that is missing or is really a file gives an
        // empty range instead of throwing, so the failed-write cases can call this on such paths.
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("save.txt.tmp")) names.push_back(name);
        }
        return names;
    }

    fs::path dir;
};

// ---------------------------------------------------------------------------------------------------
// Byte layout

TEST_F(SaveFileTest, WritesTheReferenceRecordByteForByte) {
    SaveFile save(dir);
    save.SaveInt("CurReachedLevel", 12);

    // The fields are the start marker, the key length (0x0F for 15 letters), the key, a
    // little-endian record length, the value marker, a four-byte type id, the value and the end
    // marker. The record length counts from the value marker through the end marker: 1 + 4 + 4 + 1
    // = 10, hence 0x0A.
    const Bytes expected = Concat({{0x7E, 0x0F},
                                   KeyBytes("CurReachedLevel"),
                                   {0x0A, 0x00, 0x00, 0x00},
                                   {0xFF},
                                   {0x56, 0x08, 0xA8, 0xE2},
                                   {0x0C, 0x00, 0x00, 0x00},
                                   {0x7B}});
    EXPECT_EQ(ReadSave(), expected);
}

TEST_F(SaveFileTest, EachTypeHasItsExactLayout) {
    struct Case {
        const char* name;
        Bytes encoded;
        Bytes expected;
    };
    // Numbers are stored low byte first: -2 is FE FF FF FF, and 1.0f, whose bits are 0x3F800000,
    // is 00 00 80 3F. A bool takes one byte, so its record length is 1 + 4 + 1 + 1 = 7. An empty
    // key is a zero length followed directly by the record length.
    const Case cases[] = {
        {"int -2",
         SaveFile::EncodeInt("n", -2),
         {0x7E, 0x01, 'n', 0x0A, 0, 0, 0, 0xFF, 0x56, 0x08, 0xA8, 0xE2, 0xFE, 0xFF, 0xFF, 0xFF, 0x7B}},
        {"float 1.0",
         SaveFile::EncodeFloat("f", 1.0f),
         {0x7E, 0x01, 'f', 0x0A, 0, 0, 0, 0xFF, 0x6B, 0xD7, 0x3E, 0x6E, 0x00, 0x00, 0x80, 0x3F, 0x7B}},
        {"float -0.5",
         SaveFile::EncodeFloat("f", -0.5f),
         {0x7E, 0x01, 'f', 0x0A, 0, 0, 0, 0xFF, 0x6B, 0xD7, 0x3E, 0x6E, 0x00, 0x00, 0x00, 0xBF, 0x7B}},
        {"bool true",
         SaveFile::EncodeBool("b", true),
         {0x7E, 0x01, 'b', 0x07, 0, 0, 0, 0xFF, 0x9C, 0x7C, 0x4D, 0xAD, 0x01, 0x7B}},
        {"bool false",
         SaveFile::EncodeBool("b", false),
         {0x7E, 0x01, 'b', 0x07, 0, 0, 0, 0xFF, 0x9C, 0x7C, 0x4D, 0xAD, 0x00, 0x7B}},
        {"empty key",
         SaveFile::EncodeBool("", true),
         {0x7E, 0x00, 0x07, 0, 0, 0, 0xFF, 0x9C, 0x7C, 0x4D, 0xAD, 0x01, 0x7B}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.encoded, c.expected) << c.name;
}

TEST_F(SaveFileTest, KeyLengthIsAVarint) {
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // The length is stored seven bits at a time, low bits first, with the top bit set while more
    // bytes follow. 300 is 2 * 128 + 44, so it becomes 44 | 0x80 = 0xAC and then 0x02. 127 is the
    // last length that fits one byte, and 16384 the first that needs three.
    const Case cases[] = {{127, {0x7E, 0x7F}},
                          {128, {0x7E, 0x80, 0x01}},
                          {200, {0x7E, 0xC8, 0x01}},
                          {300, {0x7E, 0xAC, 0x02}},
                          {16384, {0x7E, 0x80, 0x80, 0x01}}};
    for (const Case& c : cases) {
        const std::string key(c.length, 'k');
        const Bytes encoded = SaveFile::EncodeInt(key, 7);
        ASSERT_GE(encoded.size(), c.prefix.size());
        EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + static_cast<long>(c.prefix.size())), c.prefix)
            << c.length;
        // After the prefix and the key come the 4 bytes of the record length and the 10 bytes it
        // counts. A 127-letter key therefore gives 2 + 127 + 14 = 143 bytes.
        EXPECT_EQ(encoded.size(), c.prefix.size() + c.length + 4 + 10) << c.length;

        SaveFile writer(dir);
        writer.SaveInt(key, 7);
        SaveFile reader(dir);
        EXPECT_EQ(reader.TryLoadInt(key), 7) << c.length;
        // Removes the record so that the next length starts from a file without the earlier keys.
        writer.Delete(key);
    }
}

// ---------------------------------------------------------------------------------------------------
// Round trips, always through a second instance so the value comes back from the file

TEST_F(SaveFileTest, IntsRoundTrip) {
    // The two limits have the top bit set or clear with the other bits reversed, so a lost sign or
    // a dropped byte would show.
    const int values[] = {
        0, 1, -1, 12, -123456, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (int v : values) {
        SaveFile(dir).SaveInt("Score", v);
        EXPECT_EQ(SaveFile(dir).TryLoadInt("Score"), v);
    }
}

TEST_F(SaveFileTest, FloatsRoundTripBitForBit) {
    const float values[] = {0.0f,
                            -0.0f,
                            1.5f,
                            -273.15f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (float v : values) {
        SaveFile(dir).SaveFloat("Volume", v);
        const std::optional<float> back = SaveFile(dir).TryLoadFloat("Volume");
        ASSERT_TRUE(back.has_value()) << v;
        // Compares bits because -0.0f == 0.0f is true, so a plain comparison would not notice a
        // lost sign on zero.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(v)) << v;
    }
}

TEST_F(SaveFileTest, BoolsRoundTrip) {
    for (bool v : {true, false}) {
        SaveFile(dir).SaveBool("Vibrate", v);
        EXPECT_EQ(SaveFile(dir).TryLoadBool("Vibrate"), v);
    }
}

TEST_F(SaveFileTest, UnusualKeysRoundTrip) {
    // Covers an empty key, multi-byte characters, a key whose length needs two bytes, and one that
    // contains "?tag=" after something other than the save file's name. Each key gets its own
    // number from 1 to 5, so two keys falling together would show up as a wrong value.
    const std::string keys[] = {"", "Уровень-ž-戦車", std::string(200, 'x'), "with space", "a?tag=b"};
    {
        SaveFile save(dir);
        int i = 0;
        for (const std::string& key : keys)
            save.SaveInt(key, ++i);
    }
    SaveFile load(dir);
    int i = 0;
    for (const std::string& key : keys)
        EXPECT_EQ(load.TryLoadInt(key), ++i) << key;
}

TEST_F(SaveFileTest, FullAddressAndBareKeyAreTheSameRecord) {
    SaveFile save(dir);
    save.SaveInt("save.txt?tag=CurReachedLevel", 12);
    // The file must hold only the part after "save.txt?tag=". If the full address were stored, the
    // same setting saved under its short name would become a second record.
    EXPECT_EQ(ReadSave(), SaveFile::EncodeInt("CurReachedLevel", 12));
    EXPECT_EQ(save.LoadInt("CurReachedLevel"), 12);
    EXPECT_TRUE(save.Exists("save.txt?tag=CurReachedLevel"));
    save.Delete("save.txt?tag=CurReachedLevel");
    EXPECT_FALSE(save.Exists("CurReachedLevel"));
}

// ---------------------------------------------------------------------------------------------------
// Absent keys, types, replace and delete

TEST_F(SaveFileTest, MissingFileReadsAsDefaultsQuietly) {
    SaveFile save(dir);
    EXPECT_FALSE(save.Exists("Anything"));
    // The plain loads turn an absent key into 0, 0.0f or false, while the Try forms return
    // nullopt, so only the latter can tell an absent key from a stored zero.
    EXPECT_EQ(save.LoadInt("Anything"), 0);
    EXPECT_EQ(save.LoadFloat("Anything"), 0.0f);
    EXPECT_FALSE(save.LoadBool("Anything"));
    EXPECT_EQ(save.TryLoadInt("Anything"), std::nullopt);
    EXPECT_FALSE(fs::exists(SavePath())) << "reading must not create the file";
    EXPECT_EQ(EngineLogLines(), 0u);
}

TEST_F(SaveFileTest, OtherTypeReadsAsAbsentButExists) {
    SaveFile(dir).SaveInt("Coins", 5);
    SaveFile save(dir);
    // Existence goes by key alone, but a load must also match the stored type. The int 5 is not
    // converted to 5.0f or true; the other types see their defaults.
    EXPECT_TRUE(save.Exists("Coins"));
    EXPECT_EQ(save.LoadInt("Coins"), 5);
    EXPECT_EQ(save.TryLoadFloat("Coins"), std::nullopt);
    EXPECT_EQ(save.TryLoadBool("Coins"), std::nullopt);
    EXPECT_EQ(save.LoadFloat("Coins"), 0.0f);
    EXPECT_FALSE(save.LoadBool("Coins"));
}

TEST_F(SaveFileTest, ReplaceKeepsTheOtherRecordsInPlace) {
    SaveFile save(dir);
    save.SaveInt("A", 1);
    save.SaveFloat("B", 2.0f);
    save.SaveBool("C", true);

    save.SaveInt("B", 20); // a new type replaces the record where it stands
    // "B" keeps its place between "A" and "C" although its type changed from float to int. A key
    // that is new, such as "D" below, goes to the end.
    EXPECT_EQ(ReadSave(), Concat({SaveFile::EncodeInt("A", 1), SaveFile::EncodeInt("B", 20),
                                  SaveFile::EncodeBool("C", true)}));
    EXPECT_EQ(save.TryLoadFloat("B"), std::nullopt);

    save.SaveInt("D", 4);
    EXPECT_EQ(ReadSave(), Concat({SaveFile::EncodeInt("A", 1), SaveFile::EncodeInt("B", 20),
                                  SaveFile::EncodeBool("C", true), SaveFile::EncodeInt("D", 4)}));
}

TEST_F(SaveFileTest, DeleteRemovesOnlyThatRecord) {
    SaveFile save(dir);
    save.SaveInt("A", 1);
    save.SaveInt("B", 2);
    save.SaveInt("C", 3);
    save.Delete("B");
    // Deleting a key that was never saved must leave the other records as they are.
    save.Delete("NeverSaved");

    EXPECT_FALSE(save.Exists("B"));
    EXPECT_EQ(ReadSave(), Concat({SaveFile::EncodeInt("A", 1), SaveFile::EncodeInt("C", 3)}));
    SaveFile reload(dir);
    EXPECT_FALSE(reload.Exists("B"));
    EXPECT_EQ(reload.LoadInt("A"), 1);
    EXPECT_EQ(reload.LoadInt("C"), 3);

    save.Delete("A");
    save.Delete("C");
    EXPECT_TRUE(ReadSave().empty());
}

TEST_F(SaveFileTest, RepeatedKeyTakesItsLastRecord) {
    // "Level" repeats with the same type and "Flag" with a different one, so the last record must
    // decide the type as well as the value. The earlier int under "Flag" may not answer an int
    // load.
    WriteSave(Concat({SaveFile::EncodeInt("Level", 1), SaveFile::EncodeInt("Other", 9),
                      SaveFile::EncodeInt("Level", 2), SaveFile::EncodeInt("Flag", 3),
                      SaveFile::EncodeBool("Flag", true)}));
    SaveFile save(dir);
    EXPECT_EQ(save.LoadInt("Level"), 2);
    EXPECT_EQ(save.LoadInt("Other"), 9);
    EXPECT_EQ(save.TryLoadInt("Flag"), std::nullopt);
    EXPECT_EQ(save.TryLoadBool("Flag"), true);
    EXPECT_EQ(EngineLogLines(), 0u);

    // The next save writes one record per key.
    save.SaveInt("Other", 10);
    // The merged "Level" stands where its first record stood, before "Other", but carries the
    // value of its last one, 2.
    EXPECT_EQ(ReadSave(), Concat({SaveFile::EncodeInt("Level", 2), SaveFile::EncodeInt("Other", 10),
                                  SaveFile::EncodeBool("Flag", true)}));
}

TEST_F(SaveFileTest, SavesInPlayCostNoHeapCallAndKeepTheLayout) {
    // Keys longer than a string's own buffer, as the game writes them when a kind of enemy is first met.
    WriteSave(Concat({SaveFile::EncodeInt("CurReachedLevel", 7), SaveFile::EncodeInt("HighScore3", 90)}));
    SaveFile save(dir);
    // This load comes before the first count, so reading the file into memory is not measured.
    EXPECT_EQ(save.LoadInt("CurReachedLevel"), 7);

    // The measured stretch adds keys, replaces a value, deletes and loads, all without a heap
    // call. No expectation may run between the two counts, since the test library's own
    // allocations could be counted too; that is why the loaded bool is kept and checked
    // afterwards.
    const long before = allocations::Count();
    save.SaveBool("save.txt?tag=entityClassBriefInfoPawn", true);
    save.SaveBool("save.txt?tag=entityClassBriefInfoBomber", true);
    save.SaveInt("HighScore3", 95);
    save.Delete("save.txt?tag=entityClassBriefInfoPawn");
    save.SaveBool("entityClassBriefInfoSoldierSpitter", true);
    const bool isBriefed = save.LoadBool("save.txt?tag=entityClassBriefInfoBomber");
    EXPECT_EQ(allocations::Count() - before, 0);

    EXPECT_TRUE(isBriefed);
    // A deleted key in the middle leaves the keys after it whole.
    const Bytes expected = Concat({SaveFile::EncodeInt("CurReachedLevel", 7), SaveFile::EncodeInt("HighScore3", 95),
                                   SaveFile::EncodeBool("entityClassBriefInfoBomber", true),
                                   SaveFile::EncodeBool("entityClassBriefInfoSoldierSpitter", true)});
    EXPECT_EQ(ReadSave(), expected);
    SaveFile reload(dir);
    EXPECT_FALSE(reload.Exists("entityClassBriefInfoPawn"));
    EXPECT_TRUE(reload.LoadBool("entityClassBriefInfoSoldierSpitter"));
}

// ---------------------------------------------------------------------------------------------------
// Damaged files

TEST_F(SaveFileTest, TruncatedFileKeepsExactlyTheCompleteRecords) {
    const std::string longKey(150, 'L'); // two-byte key length, so cuts land inside a varint too
    const Bytes records[] = {SaveFile::EncodeInt("First", -7), SaveFile::EncodeBool(longKey, true),
                             SaveFile::EncodeFloat("", 0.25f)};
    Bytes whole;
    // `ends` holds the file offset just past each record: 21, then 21 + 164 = 185, then 185 + 16 =
    // 201. A record must be readable exactly when the cut is at or beyond its end.
    std::vector<std::size_t> ends;
    for (const Bytes& r : records) {
        whole.insert(whole.end(), r.begin(), r.end());
        ends.push_back(whole.size());
    }

    // Tries each prefix of the file, including the empty and the whole one. A cut at 20 leaves
    // nothing readable, 21 leaves only "First", and 23 falls between the two bytes of the second
    // key's length.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        WriteSave(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        Log::ClearCaptured();
        SaveFile save(dir);

        const bool hasFirst = cut >= ends[0];
        const bool hasSecond = cut >= ends[1];
        const bool hasThird = cut >= ends[2];
        EXPECT_EQ(save.TryLoadInt("First"), hasFirst ? std::optional<int>(-7) : std::nullopt) << cut;
        EXPECT_EQ(save.TryLoadBool(longKey), hasSecond ? std::optional<bool>(true) : std::nullopt) << cut;
        EXPECT_EQ(save.TryLoadFloat(""), hasThird ? std::optional<float>(0.25f) : std::nullopt) << cut;

        // A file that stops between records looks complete, so no line is logged there; any other
        // cut leaves part of a record and must log exactly one.
        const bool atBoundary = cut == 0 || std::find(ends.begin(), ends.end(), cut) != ends.end();
        EXPECT_EQ(EngineLogLines(), atBoundary ? 0u : 1u) << cut;
    }
}

TEST_F(SaveFileTest, CorruptRecordEndsTheFileWithOneLogLine) {
    // Each case is one damaged record between a good one before and a good one after.
    struct Case {
        const char* name;
        Bytes record;
    };
    const Bytes typeInt = {0x56, 0x08, 0xA8, 0xE2};
    const Bytes typeBool = {0x9C, 0x7C, 0x4D, 0xAD};
    // Most cases change one field of an otherwise valid record. F6 FF FF FF is -10 as a signed
    // length, and FF FF FF 7F is the largest signed 32-bit value, which would overflow if added to
    // an offset unchecked. The int length on a bool has extra bytes so that exactly 10 follow and
    // the last is 0x7B; only the mismatch between type and length can reject it. The overlong
    // varint spends six bytes on the value 1, and the last case claims a key of 2^32 - 1 bytes.
    const Case cases[] = {
        {"bad tag marker", {0x7D, 0x01, 'k', 0x0A, 0, 0, 0, 0xFF, 0x56, 0x08, 0xA8, 0xE2, 1, 0, 0, 0, 0x7B}},
        {"bad value marker",
         {0x7E, 0x01, 'k', 0x0A, 0, 0, 0, 0xFE, 0x56, 0x08, 0xA8, 0xE2, 1, 0, 0, 0, 0x7B}},
        {"unknown type id", {0x7E, 0x01, 'k', 0x0A, 0, 0, 0, 0xFF, 0x57, 0x08, 0xA8, 0xE2, 1, 0, 0, 0, 0x7B}},
        {"bad terminator", {0x7E, 0x01, 'k', 0x0A, 0, 0, 0, 0xFF, 0x56, 0x08, 0xA8, 0xE2, 1, 0, 0, 0, 0x7C}},
        {"record length 9", {0x7E, 0x01, 'k', 0x09, 0, 0, 0, 0xFF, 0x56, 0x08, 0xA8, 0xE2, 1, 0, 0, 0, 0x7B}},
        {"negative record length",
         {0x7E, 0x01, 'k', 0xF6, 0xFF, 0xFF, 0xFF, 0xFF, 0x56, 0x08, 0xA8, 0xE2, 1, 0, 0, 0, 0x7B}},
        {"huge record length",
         {0x7E, 0x01, 'k', 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x56, 0x08, 0xA8, 0xE2, 1, 0, 0, 0, 0x7B}},
        {"bool length on an int", Concat({{0x7E, 0x01, 'k', 0x07, 0, 0, 0, 0xFF}, typeInt, {1, 0x7B}})},
        {"int length on a bool",
         Concat({{0x7E, 0x01, 'k', 0x0A, 0, 0, 0, 0xFF}, typeBool, {1, 0x7B, 0x7E, 0x00, 0x7B}})},
        {"bool byte 2", Concat({{0x7E, 0x01, 'k', 0x07, 0, 0, 0, 0xFF}, typeBool, {2, 0x7B}})},
        // 2^32 would wrap to an empty key followed by a record that looks valid.
        {"key length over 32 bits",
         Concat({{0x7E, 0x80, 0x80, 0x80, 0x80, 0x10, 0x0A, 0, 0, 0, 0xFF}, typeInt, {1, 0, 0, 0, 0x7B}})},
        {"key length varint too long", {0x7E, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 'k'}},
        {"key longer than the file", {0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'k'}},
    };

    for (const Case& c : cases) {
        // The good record behind the damage shows that reading stops at the first bad record and
        // does not search for the next start marker.
        WriteSave(Concat({SaveFile::EncodeInt("Before", 1), c.record, SaveFile::EncodeInt("After", 2)}));
        Log::ClearCaptured();
        SaveFile save(dir);

        EXPECT_EQ(save.LoadInt("Before"), 1) << c.name;
        EXPECT_FALSE(save.Exists("k")) << c.name;
        // An empty key would appear if the 2^32 key length wrapped to zero, or if the 0x7E 0x00
        // inside the padded bool case were taken for a new record.
        EXPECT_FALSE(save.Exists("")) << c.name;
        EXPECT_FALSE(save.Exists("After")) << c.name;
        EXPECT_EQ(save.LoadInt("After"), 0) << c.name;
        // Several lookups have run by now, yet the damage is reported once per load of the file
        // and not once per lookup.
        EXPECT_EQ(EngineLogLines(), 1u) << c.name;
    }
}

TEST_F(SaveFileTest, SavingAfterDamageWritesACleanFile) {
    WriteSave(Concat({SaveFile::EncodeInt("Before", 1), {0x00, 0x01, 0x02}}));
    SaveFile save(dir);
    save.SaveBool("Music", true);
    // The save rewrites the file from the records in memory, so the three damaged bytes are gone
    // and the new record directly follows the last good one.
    EXPECT_EQ(ReadSave(), Concat({SaveFile::EncodeInt("Before", 1), SaveFile::EncodeBool("Music", true)}));
    EXPECT_EQ(EngineLogLines(), 1u);
}

// ---------------------------------------------------------------------------------------------------
// Writing to disk

TEST_F(SaveFileTest, CreatesTheDirectoryAndLeavesNoTemporaryFile) {
    // Two missing levels, so creating only the last folder would not be enough.
    const fs::path nested = dir / "deep" / "er";
    SaveFile save(nested);
    save.SaveInt("A", 1);
    save.SaveFloat("B", 2.0f);
    save.Delete("A");

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(nested))
        names.push_back(entry.path().filename().string());
    // The match is exact: after two saves and a delete, the save file must be the only entry in
    // the folder.
    EXPECT_THAT(names, ::testing::ElementsAre("save.txt"));
    EXPECT_EQ(SaveFile(nested).LoadFloat("B"), 2.0f);
}

TEST_F(SaveFileTest, FailedWriteKeepsTheValueInMemory) {
    struct Case {
        const char* name;
        fs::path saveDir;
        void (*prepare)(const fs::path& base);
    };
    // Each case blocks a different step: the folder path is itself a file, its parent is a file so
    // it cannot be created, or a directory sits where the save file should go. The cases use
    // separate names under the base folder, so one does not disturb the next.
    const Case cases[] = {
        {"directory is a file", dir / "blocker",
         [](const fs::path& base) { std::ofstream(base / "blocker") << "x"; }},
        {"parent is a file", dir / "blocker2" / "sub",
         [](const fs::path& base) { std::ofstream(base / "blocker2") << "x"; }},
        {"save file is a directory", dir / "d",
         [](const fs::path& base) { fs::create_directories(base / "d" / "save.txt"); }},
    };

    for (const Case& c : cases) {
        c.prepare(dir);
        Log::ClearCaptured();
        SaveFile save(c.saveDir);
        EXPECT_NO_THROW(save.SaveInt("Coins", 42)) << c.name;
        EXPECT_EQ(save.LoadInt("Coins"), 42) << c.name;
        EXPECT_NO_THROW(save.Delete("Coins")) << c.name;
        EXPECT_FALSE(save.Exists("Coins")) << c.name;
        // The save and the delete each try to write, which gives the two lines. The filter leaves
        // out other engine lines, such as one about reading the blocked path.
        EXPECT_EQ(EngineLogLines("cannot write"), 2u) << c.name << ": one line per failed write";
        EXPECT_THAT(TemporaryFiles(c.saveDir), ::testing::IsEmpty()) << c.name;
    }
}

// Two running copies of the game saving into one folder: every read of the save file finds one
// complete version written by one of them, never a mix or a cut-off file.
TEST_F(SaveFileTest, TwoWritersInOneFolderAlwaysLeaveOneCompleteVersion) {
    constexpr int kFiller = 400;
    constexpr int kRounds = 300;
    // A version: who wrote it, a long run of filler records (so that a write takes a while), a round.
    Bytes filler;
    for (int i = 0; i < kFiller; ++i) {
        const Bytes r = SaveFile::EncodeInt("Filler " + std::to_string(i), i);
        filler.insert(filler.end(), r.begin(), r.end());
    }
    WriteSave(Concat({SaveFile::EncodeInt("Writer", 0), filler, SaveFile::EncodeInt("Round", 0)}));
    // An int record has the same size whatever its value, so the first and last records have fixed
    // lengths and the file can be cut at known offsets.
    const std::size_t head = SaveFile::EncodeInt("Writer", 0).size();
    const std::size_t tail = SaveFile::EncodeInt("Round", 0).size();
    // Checks the size first, because the slices below are valid only for a file of exactly that
    // length. Writer and round are checked separately: a writer may start from a file the other
    // one has already changed, so their pairing is not fixed. Writer 0 is the version planted
    // before the start.
    const auto isComplete = [&](const Bytes& bytes) {
        if (bytes.size() != head + filler.size() + tail) return false;
        const Bytes who(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head));
        const Bytes middle(bytes.begin() + static_cast<std::ptrdiff_t>(head),
                           bytes.end() - static_cast<std::ptrdiff_t>(tail));
        const Bytes round(bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end());
        bool isWriter = false;
        for (int writer = 0; writer <= 2; ++writer)
            isWriter = isWriter || who == SaveFile::EncodeInt("Writer", writer);
        bool isRound = false;
        for (int r = 0; r < kRounds && !isRound; ++r)
            isRound = round == SaveFile::EncodeInt("Round", r);
        return isWriter && middle == filler && isRound;
    };
    ASSERT_TRUE(isComplete(ReadSave()));

    // Both writers wait at the start line until the pipe closes, so their writes overlap.
    int startLine[2];
    // A read on a pipe returns end of file only when no process holds the write end open. Both
    // children block on it until the parent, having forked them both, closes its own copy.
    ASSERT_EQ(::pipe(startLine), 0);
    std::vector<pid_t> writers;
    for (int writer = 1; writer <= 2; ++writer) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child closes its inherited write end first, or its own read would never see end of
        // file. It leaves through _exit, so it neither returns into the test framework nor runs
        // the TearDown that deletes the shared folder.
        if (pid == 0) {
            ::close(startLine[1]);
            char go = 0;
            (void)!::read(startLine[0], &go, 1);
            SaveFile save(dir);
            save.SaveInt("Writer", writer);
            for (int round = 0; round < kRounds; ++round)
                save.SaveInt("Round", round);
            ::_exit(0);
        }
        writers.push_back(pid);
    }
    ::close(startLine[0]);
    ::close(startLine[1]);
    const auto running = [&] {
        bool any = false;
        for (pid_t& pid : writers) {
            if (pid == 0) continue;
            int status = 0;
            // WNOHANG makes this a poll: it returns 0 while the child still runs. A child that has
            // ended is set to 0 so it is not waited for again, and both are polled in each call.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                pid = 0;
            } else {
                any = true;
            }
        }
        return any;
    };
    int reads = 0;
    int broken = 0;
    // Reads as often as possible while the writers replace the file. Only the number of broken
    // reads is judged; the total just gives the failure message some scale.
    while (running()) {
        ++reads;
        if (!isComplete(ReadSave())) ++broken;
    }
    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
    EXPECT_TRUE(isComplete(ReadSave()));
    EXPECT_THAT(TemporaryFiles(dir), ::testing::IsEmpty());
}

// The same, made certain: another copy is half-way through writing its temporary file when this one
// saves. Its file is neither truncated nor renamed into place.
TEST_F(SaveFileTest, AnotherWritersTemporaryFileIsLeftAlone) {
    SaveFile(dir).SaveInt("Coins", 1);
    // Round brackets pick the count and value constructor: a record for "Coins" is 21 bytes, so
    // this is 10 bytes of 0x2A. That content cannot be mistaken for a record start.
    const Bytes half = Bytes(SaveFile::EncodeInt("Coins", 7).size() / 2, 0x2A);
    // One name is the plain temporary name and the other has a six-character suffix, so neither a
    // fixed name nor a suffixed one already in the folder may be reused or removed.
    for (const std::string& name : {std::string("save.txt.tmp"), std::string("save.txt.tmp-000000")}) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(half.data()), static_cast<std::streamsize>(half.size()));
    }
    SaveFile(dir).SaveInt("Coins", 2);
    EXPECT_EQ(ReadSave(), SaveFile::EncodeInt("Coins", 2));
    for (const std::string& name : {std::string("save.txt.tmp"), std::string("save.txt.tmp-000000")}) {
        std::ifstream in(dir / name, std::ios::binary);
        EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), half) << name;
    }
}

TEST_F(SaveFileTest, ReadOnlyDirectoryKeepsTheValueInMemory) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    SaveFile(dir).SaveInt("Coins", 1);
    // Without write permission on the folder no file can be created or renamed in it, while the
    // existing save file can still be read.
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    SaveFile save(dir);
    EXPECT_NO_THROW(save.SaveInt("Coins", 2));
    EXPECT_EQ(save.LoadInt("Coins"), 2);
    EXPECT_EQ(ReadSave(), SaveFile::EncodeInt("Coins", 1)) << "the old file must survive";
    EXPECT_EQ(EngineLogLines(), 1u);
}

// ---------------------------------------------------------------------------------------------------
// Process-wide instance

TEST_F(SaveFileTest, DefaultInstanceServesMemoryUntilReset) {
    // The default instance is shared by the whole process, so its folder is remembered here and
    // put back at the end. The checks between do not return early on failure, so the last line is
    // still reached.
    const fs::path previous = SaveFile::Default().FilePath().parent_path();
    SaveFile::SetDirectoryForTests(dir);
    SaveFile& save = SaveFile::Default();
    EXPECT_EQ(save.FilePath(), SavePath());

    save.SaveInt("CurReachedLevel", 3);
    EXPECT_EQ(ReadSave(), SaveFile::EncodeInt("CurReachedLevel", 3));

    WriteSave(SaveFile::EncodeInt("CurReachedLevel", 9)); // edited behind the game's back
    EXPECT_EQ(SaveFile::Default().LoadInt("CurReachedLevel"), 3);

    SaveFile::ResetDefault();
    // The reset must keep the same object, so that references taken earlier stay valid; it only
    // makes the next load read the file again, which is why 9 now appears instead of 3.
    EXPECT_EQ(&SaveFile::Default(), &save);
    EXPECT_EQ(SaveFile::Default().LoadInt("CurReachedLevel"), 9);

    SaveFile::SetDirectoryForTests(previous);
}

// A scratch folder's writes are not forced out to the disk, but must still replace the file whole.
TEST_F(SaveFileTest, AScratchFoldersWritesReplaceTheFileWhole) {
    const fs::path previous = SaveFile::Default().FilePath().parent_path();
    SaveFile::SetScratchDirectory(dir);
    SaveFile& save = SaveFile::Default();
    EXPECT_EQ(save.FilePath(), SavePath());
    save.SaveInt("CurReachedLevel", 3);
    save.SaveBool("Seen", true);
    save.SaveInt("CurReachedLevel", 4);
    // The second save of "CurReachedLevel" replaces 3 with 4 in its first position and does not
    // append after "Seen".
    EXPECT_EQ(ReadSave(), Concat({SaveFile::EncodeInt("CurReachedLevel", 4), SaveFile::EncodeBool("Seen", true)}));
    EXPECT_TRUE(TemporaryFiles(dir).empty());
    EXPECT_EQ(SaveFile(dir).LoadInt("CurReachedLevel"), 4);
    SaveFile::SetDirectoryForTests(previous);
}

TEST_F(SaveFileTest, UserDataDirectoryFollowsXdgThenHome) {
    struct Env {
        const char* name;
        std::optional<std::string> saved;
    };
    // The environment belongs to the whole process, so both variables are saved before the cases
    // change them. An empty optional means the variable was unset and must be unset again, not set
    // to an empty string.
    Env env[] = {{"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}};
    for (Env& e : env)
        if (const char* v = std::getenv(e.name)) e.saved = v;

    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    // An absolute XDG_DATA_HOME wins. When it is unset, relative or empty, the path falls back to
    // .local/share under HOME.
    const Case cases[] = {
        {"/data/x", "/home/p", "/data/x/ironhull"},
        {nullptr, "/home/p", "/home/p/.local/share/ironhull"},
        {"relative/dir", "/home/p", "/home/p/.local/share/ironhull"},
        {"", "/home/p", "/home/p/.local/share/ironhull"},
    };
    for (const Case& c : cases) {
        if (c.xdg)
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(SaveFile::UserDataDirectory(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }

    for (const Env& e : env) {
        if (e.saved)
            ::setenv(e.name, e.saved->c_str(), 1);
        else
            ::unsetenv(e.name);
    }
}

} // namespace
} // namespace engine
