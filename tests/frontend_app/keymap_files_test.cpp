// Keyboard map files: the editor's records read back and written again byte
// for byte, the rules of the record writer and the copy writer, damaged
// files, and the names new maps are written under.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "frontend/app/keymap_files.h"

namespace {

using namespace kovawin;
namespace fs = std::filesystem;

// The codes of a layout's keys from the built-in standard table.
std::vector<KeyCodes> built_in_codes(const PhysicalLayout& layout) {
    std::vector<uint8_t> copy = KeymapCopy(StandardKeyboardTable(), false);
    return ReadKeymapCodes(copy, layout);
}

uint16_t field(const std::vector<uint8_t>& file, uint16_t key, int index) {
    for (size_t at = 0; at + KEYMAP_RECORD_BYTES <= file.size(); at += KEYMAP_RECORD_BYTES) {
        uint16_t k = uint16_t(file[at] | (file[at + 1] << 8));
        if (k == key) return uint16_t(file[at + 2 * index] | (file[at + 2 * index + 1] << 8));
    }
    return 0xDEAD;  // no record
}

bool has_record(const std::vector<uint8_t>& file, uint16_t key) { return field(file, key, 0) == key; }

// A map saved by the editor reads back into the same codes and is written
// again byte for byte, on an ANSI and on two ISO layouts, with codes above
// 127 (sign-extended) among them.
TEST(KeymapFiles, TheEditorsFileRoundTripsByteForByte) {
    for (char letter : {'A', 'B', 'G', 'M'}) {
        SCOPED_TRACE(letter);
        const PhysicalLayout& layout = LayoutTable(letter);
        std::vector<KeyCodes> codes = built_in_codes(layout);
        codes[1][2] = 0xE1;  // a code above 127 on the key "1"
        std::vector<uint8_t> saved = KeymapRecords(codes, layout);
        std::vector<KeyCodes> read = ReadKeymapCodes(saved, layout);
        std::vector<uint8_t> again = KeymapRecords(read, layout);
        EXPECT_EQ(again, saved);
        EXPECT_EQ(read[1][2], 0xE1) << "only the low byte counts";
        EXPECT_EQ(saved.size() % KEYMAP_RECORD_BYTES, 0u);
        EXPECT_EQ(std::vector<uint8_t>(saved.end() - KEYMAP_RECORD_BYTES, saved.end()),
                  std::vector<uint8_t>(KEYMAP_RECORD_BYTES, 0));
    }
}

TEST(KeymapFiles, TheRecordWritersRules) {
    const PhysicalLayout& layout = LayoutTable('B');
    size_t keys = 0;
    for (const auto& row : layout) keys += row.size();
    std::vector<KeyCodes> codes(keys);
    size_t index = 0, key_a = 0, key_1 = 0;
    for (const auto& row : layout)
        for (const PhysicalKey& key : row) {
            if (key.key == 0x41) key_a = index;
            if (key.key == 0x31) key_1 = index;
            codes[index++] = {1, 2, 3, 4};
        }
    codes[key_a] = {65, 66, 32, 0xF0};
    codes[key_1] = {49, 50, 51, 52};
    std::vector<uint8_t> saved = KeymapRecords(codes, layout);
    struct Case {
        const char* what;
        uint16_t key;
        int index;  // 1 plain .. 5 caps
        uint16_t value;
    } cases[] = {
        {"a letter's caps is its shift code", 0x41, 5, 66},
        {"a blank is stored as 0", 0x41, 3, 0},
        {"a code above 127 is sign-extended", 0x41, 4, 0xFFF0},
        {"a digit's caps is its plain code", 0x31, 5, 49},
        {"the plain code", 0x31, 1, 49},
        {"Shift is written with empty fields", 0xA0, 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(field(saved, c.key, c.index), c.value) << c.what;
    for (uint16_t never : {0x20, 0x09, 0x0D, 0x08, 0x14}) EXPECT_FALSE(has_record(saved, never)) << never;
    EXPECT_TRUE(has_record(saved, 0xA2)) << "Ctrl is written";
}

// A record of a key not on the layout is not written again; a file that
// holds only the terminator gives no codes; a truncated file or one without
// its terminator reads its whole records and nothing past its end.
TEST(KeymapFiles, DamagedAndForeignFiles) {
    const PhysicalLayout& layout = LayoutTable('B');
    std::vector<uint8_t> foreign = {0xE2, 0, 1, 0, 2, 0, 3, 0, 4, 0, 1, 0};  // 0xE2 is not on table B
    std::vector<uint8_t> q = {0x51, 0, 10, 0, 11, 0, 12, 0, 13, 0, 10, 0};
    std::vector<uint8_t> file = foreign;
    file.insert(file.end(), q.begin(), q.end());
    std::vector<uint8_t> truncated(file.begin(), file.end() - 5);
    std::vector<uint8_t> terminated = file;
    terminated.resize(terminated.size() + KEYMAP_RECORD_BYTES, 0);

    std::vector<uint8_t> saved = KeymapRecords(ReadKeymapCodes(terminated, layout), layout);
    EXPECT_FALSE(has_record(saved, 0xE2));
    EXPECT_EQ(field(saved, 0x51, 1), 10);

    std::vector<KeyCodes> unterminated = ReadKeymapCodes(file, layout);
    std::vector<KeyCodes> cut = ReadKeymapCodes(truncated, layout);
    std::vector<KeyCodes> empty = ReadKeymapCodes(std::vector<uint8_t>(KEYMAP_RECORD_BYTES, 0), layout);
    size_t index = 0;
    for (const auto& row : layout)
        for (const PhysicalKey& key : row) {
            KeyCodes none{};
            EXPECT_EQ(empty[index], none);
            KeyCodes q_codes{10, 11, 12, 13};
            EXPECT_EQ(unterminated[index], key.key == 0x51 ? q_codes : none) << key.key;
            EXPECT_EQ(cut[index], none) << "a partial record is not read";
            ++index;
        }
}

// The copy writer takes the table through its terminator, exchanging the
// grave and quote keys only when asked (a built-in map under a UK layout).
TEST(KeymapFiles, TheCopyWriter) {
    std::vector<uint8_t> plain = KeymapCopy(StandardKeyboardTable(), false);
    std::vector<uint8_t> swapped = KeymapCopy(StandardKeyboardTable(), true);
    EXPECT_EQ(plain.size(), (BUILT_IN_KEYBOARD_ROWS + 1) * KEYMAP_RECORD_BYTES);
    ASSERT_EQ(swapped.size(), plain.size());
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(field(swapped, 0xDE, i), field(plain, 0xC0, i));
        EXPECT_EQ(field(swapped, 0xC0, i), field(plain, 0xDE, i));
    }
    EXPECT_EQ(std::vector<uint8_t>(plain.end() - KEYMAP_RECORD_BYTES, plain.end()),
              std::vector<uint8_t>(KEYMAP_RECORD_BYTES, 0));
}

// New maps take the first free name of a folder, and the shipped maps are
// known by their place whatever path names them.
TEST(KeymapFiles, NamesForNewMaps) {
    fs::path folder = fs::temp_directory_path() / ("kova_keymaps_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    EXPECT_EQ(FreeKeymapName(folder.string(), "custom", "_std"), (folder / "custom_std.wkm").string());
    for (const char* made : {"custom_std.wkm", "custom_std1.wkm", "Da_DK_std.wkm"}) std::ofstream(folder / made) << "x";
    EXPECT_EQ(FreeKeymapName(folder.string() + "/", "custom", "_std"), (folder / "custom_std2.wkm").string());
    EXPECT_EQ(FreeKeymapName(folder.string(), "custom", "_uni"), (folder / "custom_uni.wkm").string());
    EXPECT_TRUE(IsShippedKeymap((folder / "." / "Da_DK_std.wkm").string(), folder.string()));
    EXPECT_FALSE(IsShippedKeymap((folder / "custom_std.wkm").string(), folder.string()));
    EXPECT_TRUE(WriteKeymapFile((folder / "written.wkm").string(), {1, 2, 3}));
    EXPECT_EQ(fs::file_size(folder / "written.wkm"), 3u);
    EXPECT_FALSE(WriteKeymapFile((folder / "no" / "such.wkm").string(), {1}));
    fs::remove_all(folder);
}

// The national maps: a key keeps its record when its code names it on
// every layout (letters, digits, + , - .), takes the record of the key at
// its place on the home layout otherwise, and no symbol of the built-in
// map is lost.
TEST(KeymapFiles, NationalMapsPlaceTheSymbolsOnTheNationalKeys) {
    const PhysicalLayout& home = LayoutTable(BUILT_IN_KEYMAP_LAYOUT);
    std::vector<uint8_t> built_in = KeymapCopy(StandardKeyboardTable(), false);
    struct Case {
        char layout;
        uint16_t key, takes;
    } cases[] = {
        {'G', 0x41, 0x41}, {'G', 0x4D, 0x4D}, {'G', 0x31, 0x31}, {'G', 0xBC, 0xBC},  // kept
        {'G', 0xDE, 0xC0}, {'G', 0xDD, 0xDB}, {'G', 0xBA, 0xDD}, {'G', 0xC0, 0xDE},  // by place
        {'G', 0xDF, 0xBF}, {'G', 0xDB, 0xBD},  // the minus key is missing there
        {'H', 0xDC, 0xC0}, {'H', 0x59, 0x59},  {'H', 0xDB, 0xDD}, {'H', 0xDD, 0xDC},  // left over, in order
        {'H', 0xBF, 0xBF}, {'M', 0xDC, 0xC0},  {'M', 0xDD, 0xDB}, {'L', 0xDE, 0xC0},
        {'L', 0xBF, 0xBA}, {'L', 0xDC, 0xBF},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> map = NationalKeymap(StandardKeyboardTable(), home, LayoutTable(c.layout));
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(field(map, c.key, i), field(built_in, c.takes, i)) << c.layout << " " << std::hex << c.key;
    }
    for (char layout : {'G', 'H', 'L', 'M'}) {
        std::vector<uint8_t> map = NationalKeymap(StandardKeyboardTable(), home, LayoutTable(layout));
        ASSERT_EQ(map.size() % KEYMAP_RECORD_BYTES, 0u);
        EXPECT_EQ(std::vector<uint8_t>(map.end() - KEYMAP_RECORD_BYTES, map.end()),
                  std::vector<uint8_t>(KEYMAP_RECORD_BYTES, 0));
        std::multiset<std::vector<uint8_t>> symbols, placed;
        auto fields = [](const std::vector<uint8_t>& file, size_t at) {
            return std::vector<uint8_t>(file.begin() + long(at) + 2, file.begin() + long(at) + 12);
        };
        for (size_t at = 0; at + KEYMAP_RECORD_BYTES < built_in.size(); at += KEYMAP_RECORD_BYTES)
            symbols.insert(fields(built_in, at));
        for (size_t at = 0; at + KEYMAP_RECORD_BYTES < map.size(); at += KEYMAP_RECORD_BYTES)
            placed.insert(fields(map, at));
        EXPECT_EQ(placed, symbols) << layout;
    }
}

// The build writes every shipped map into its keymaps folder, as the
// installation holds them.
TEST(KeymapFiles, TheShippedMapsAreInTheBuildsKeymapsFolder) {
    const PhysicalLayout& home = LayoutTable(BUILT_IN_KEYMAP_LAYOUT);
    for (size_t i = 0; i < std::size(SHIPPED_KEYMAPS); ++i) {
        fs::path path = fs::path(TEST_OUTPUT_FOLDER) / KEYMAP_FOLDER / SHIPPED_KEYMAPS[i];
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, NationalKeymap(StandardKeyboardTable(), home, LayoutTable(SHIPPED_KEYMAP_LAYOUTS[i])))
            << path;
    }
}

}  // namespace
