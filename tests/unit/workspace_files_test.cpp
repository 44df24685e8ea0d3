// Workspace files: damaged and hostile images and refused formats are
// refused with the active workspace untouched, a save
// killed while it writes leaves the old file whole and its temporary goes
// with the next save, and time stamps follow the time and date styles.
#include "engine/workspace/workspace_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/array_record.h"
#include "common/crc32c.h"
#include "common/message_format.h"
#include "engine/core/calls.h"
#include "engine/core/object_hooks.h"
#include "engine/core/object_records.h"
#include "engine/runtime/line_record.h"
#include "engine/server/remote_files.h"
#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/command_line.h"
#include "engine/workspace/commands.h"
#include "engine/workspace/identification.h"
#include "engine/workspace/temporary_files.h"
#include "engine/workspace/workspace_image.h"
#include "workspace_fixture.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Longer than any dump takes; a dump waiting on a FIFO is ended by then.
constexpr unsigned DUMP_WAIT_SECONDS = 30;

Bytes read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

template <class T>
T get(const Bytes& b, size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
template <class T>
void put(Bytes& b, size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

// The blocks of an image: their offsets, from the heap start to the heap top.
std::vector<uint64_t> image_blocks(const Bytes& image) {
    uint64_t count = get<uint16_t>(image, offsetof(Workspace, symbol_count));
    uint64_t at = 7120 + 32 * count, top = get<uint64_t>(image, offsetof(Workspace, heap_top));
    std::vector<uint64_t> blocks;
    while (at < top) {
        blocks.push_back(at);
        at += get<uint64_t>(image, at + BLOCK_SIZE) + 8;
    }
    return blocks;
}

// An image as written before saves kept a check of it: the bytes without
// the check that ends them (unchanged when they end in none).
Bytes without_check(Bytes image) {
    ImageCheck check{};
    if (image.size() < sizeof check) return image;
    std::memcpy(&check, image.data() + image.size() - sizeof check, sizeof check);
    if (check.mark == IMAGE_CHECK_MARK && check.length == image.size() - sizeof check) image.resize(check.length);
    return image;
}

// The first encoded line of an image.
uint64_t first_line_record(const Bytes& image) {
    for (uint64_t blk : image_blocks(image))
        if (image[blk + BLOCK_FLAGS] & BF_ENCODED_LINE) return blk;
    ADD_FAILURE() << "no line record";
    return 0;
}

class WorkspaceFilesTest : public SessionTest {
protected:
    explicit WorkspaceFilesTest(uint64_t size = 1 << 20) : SessionTest(size) {}

    void SetUp() override {
        SessionTest::SetUp();
        char pattern[] = "/tmp/kova-wsfiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        saved = folder / "GOOD";
        // A workspace with values, a nested array and a function, saved.
        run_lines({"A←⍳10", "N←(1 2 3)('AB' (2 2⍴⍳4))", "∇R←F X", "R←X+1", "∇", ")WSID " + saved.string(), ")SAVE"});
        ASSERT_TRUE(fs::exists(saved));
        good = read_bytes(saved);
        run_lines({")CLEAR"});
    }
    void TearDown() override {
        fs::remove_all(folder);
        SessionTest::TearDown();
    }

public:
    // Runs lines; a replacement of the workspace (a load or a clear) ends
    // the lines run so far, and the rest run on the new workspace.
    std::string run_lines(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += play_line(line);
        for (char& c : text)
            if (c == '\r') c = '\n';
        return text;
    }

public:
    // Loads the image without its check, so that the loader's checks of
    // the structure meet the damage.
    std::string load_damaged(const Bytes& image) { return load_image(without_check(image)); }

    std::string load_image(const Bytes& image, const std::string& after = "") {
        fs::path p = folder / "DAMAGED";
        write_bytes(p, image);
        std::vector<std::string> lines{"Q←42", ")LOAD " + p.string(), "Q"};
        if (!after.empty()) lines.push_back(after);
        return run_lines(lines);
    }
    // Each copy of `image` with one bit of the byte at a place flipped is
    // refused with `message`, and the active workspace stays.
    void expect_refused_at(const Bytes& image, const std::vector<uint64_t>& places, const std::string& message) {
        for (uint64_t at : places) {
            Bytes changed = image;
            changed[at] ^= 0x01;
            std::string text = load_image(changed);
            EXPECT_NE(text.find(message), std::string::npos) << "byte " << at << "\n" << text;
            EXPECT_NE(text.find("\n42\n"), std::string::npos) << "byte " << at << "\n" << text;
        }
    }

    fs::path folder, saved;
    Bytes good;
};

// Every damage is refused with a message, and Q is still there afterwards.
TEST_F(WorkspaceFilesTest, DamagedImagesLeaveTheActiveWorkspaceUntouched) {
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> apply;
        const char* message;
    };
    const Damage damages[] = {
        {"truncated", [](Bytes& b) { b.resize(b.size() / 2); }, "WS DAMAGED"},
        {"header only", [](Bytes& b) { b.resize(40); }, "WS DAMAGED"},
        {"larger than the workspace", [](Bytes& b) { b.resize(2 << 20); }, "IO ERROR: WORKSPACE TOO LARGE"},
        {"wrong header", [](Bytes& b) { b[2] = b[3] = 'x'; }, "FILE FORMAT NOT RECOGNIZED"},
        {"heap top past the end",
         [](Bytes& b) { put<uint64_t>(b, offsetof(Workspace, heap_top), b.size() + 4096); }, "WS DAMAGED"},
        {"stack top past the end",
         [](Bytes& b) { put<uint64_t>(b, offsetof(Workspace, stack_top), ~uint64_t(0) - 64); }, "WS DAMAGED"},
        {"block size past the end",
         [](Bytes& b) { put<uint64_t>(b, image_blocks(b)[0] + BLOCK_SIZE, uint64_t(1) << 40); }, "WS DAMAGED"},
        {"block size zero", [](Bytes& b) { put<uint64_t>(b, image_blocks(b)[1] + BLOCK_SIZE, 0); }, "WS DAMAGED"},
        {"owner outside the image",
         [](Bytes& b) {
             uint64_t blk = image_blocks(b)[0];
             b[blk] = OWNER_FIXED;
             put<uint64_t>(b, blk - 8, uint64_t(1) << 50);
         },
         "WS DAMAGED"},
        {"owner not naming its block",
         [](Bytes& b) {
             uint64_t blk = image_blocks(b)[0];
             put<uint64_t>(b, blk - 8, get<uint64_t>(b, blk - 8) + 32);
         },
         "WS DAMAGED"},
        {"a cycle in a chain of owners",
         [](Bytes& b) {
             std::vector<uint64_t> blocks = image_blocks(b);
             uint64_t x = blocks[blocks.size() - 1], y = blocks[blocks.size() - 2];
             b[x] = OWNER_FIXED;
             b[y] = OWNER_FIXED;
             put<uint64_t>(b, x - 8, y + 16);
             put<uint64_t>(b, y + 16, x);
             put<uint64_t>(b, y - 8, x + 16);
             put<uint64_t>(b, x + 16, y);
         },
         "WS DAMAGED"},
        {"symbol count past the heap",
         [](Bytes& b) { put<uint16_t>(b, offsetof(Workspace, symbol_count), 30000); }, "WS DAMAGED"},
        {"state indicator outside the stack",
         [](Bytes& b) { put<uint64_t>(b, offsetof(Workspace, si_top), 16); }, "WS DAMAGED"},
        {"a line naming a symbol outside the table",
         [](Bytes& b) { put<uint16_t>(b, first_line_record(b) + LR_LABEL, 0xFFFE); }, "WS DAMAGED"},
        {"a statement past its line",
         [](Bytes& b) { put<uint16_t>(b, first_line_record(b) + LR_FIRST_STATEMENT, 0x7FFF); }, "WS DAMAGED"},
        {"index origin out of range", [](Bytes& b) { put<uint64_t>(b, SYSVAR_TABLE_POS + 32 + 8, 7); }, "WS DAMAGED"},
        // A save refuses an open class definition: one in an image would
        // leave the session inside it.
        {"a class definition open", [](Bytes& b) { put<uint64_t>(b, OPEN_CLASS_POS, image_blocks(b)[0]); },
         "WS DAMAGED: a class definition is open"},
        {"a method call pending", [](Bytes& b) { put<uint16_t>(b, PENDING_METHOD_TOKEN_POS, 34); },
         "WS DAMAGED: a method call is pending"},
        {"the current object past the object table",
         [](Bytes& b) { put<uint64_t>(b, offsetof(Workspace, current_class), uint64_t(1) << 40); },
         "WS DAMAGED: the current object lies outside the object table"},
        // A system name given back by use counting would free an entry
        // below the names' own table.
        {"a system name of another class", [](Bytes& b) { b[SYSVAR_TABLE_POS + offsetof(SymbolEntry, name_class)] = 0; },
         "WS DAMAGED: a system name has a class of its own"},
        {"a label naming a system name", [](Bytes& b) { put<uint16_t>(b, first_line_record(b) + LR_LABEL, 2); },
         "WS DAMAGED: a line names a symbol outside the table"},
        {"a line naming an empty entry",
         [](Bytes& b) { put<uint16_t>(b, first_line_record(b) + LR_LABEL, uint16_t(2 * (SYSVAR_ENTRY_COUNT - 1))); },
         "WS DAMAGED: a line names a symbol outside the table"},
        {"a variable's class made a function's",
         [](Bytes& b) {
             for (uint64_t blk : image_blocks(b)) {
                 uint64_t entry = get<uint64_t>(b, blk - 8);
                 if ((b[blk] & 0x8F) == OWNER_SYMBOL && entry >= USER_SYMBOL_POS &&
                     b[entry + offsetof(SymbolEntry, name_class)] == NC_VARIABLE) {
                     b[entry + offsetof(SymbolEntry, name_class)] = NC_MONADIC_FUNCTION;
                     return;
                 }
             }
             ADD_FAILURE() << "no variable";
         },
         "WS DAMAGED: a function names no header"},
        {"a name's value owned by another word",
         [](Bytes& b) {
             // A's entry names the block of another name's value.
             std::vector<uint64_t> owned;
             for (uint64_t blk : image_blocks(b))
                 if ((b[blk] & 0x8F) == OWNER_SYMBOL && get<uint64_t>(b, blk - 8) >= USER_SYMBOL_POS) owned.push_back(blk);
             ASSERT_GE(owned.size(), 2u);
             put<uint64_t>(b, get<uint64_t>(b, owned[0] - 8) + 8, owned[1]);
         },
         "WS DAMAGED"},
    };
    for (const Damage& d : damages) {
        Bytes image = good;
        d.apply(image);
        std::string text = load_damaged(image);
        EXPECT_NE(text.find(d.message), std::string::npos) << d.what << "\n" << text;
        EXPECT_NE(text.find("\n42\n"), std::string::npos) << d.what << ": the active workspace changed\n" << text;
    }
}

// The file is the record up to the heap top, then the operand stack, then
// the check of both (its mark "CRCK", the CRC-32C of the bytes before it and
// their count), with the header and identification where readers of the
// format look.
TEST_F(WorkspaceFilesTest, TheFileLayout) {
    fs::path p = folder / "AVERYVERYVERYLONGNAME";
    run_lines({"X←1", ")WSID " + p.string(), ")SAVE"});
    Bytes image = read_bytes(p);
    EXPECT_EQ(get<uint16_t>(image, 0), 700);
    EXPECT_EQ(image[2], 'd');
    EXPECT_EQ(image[3], 'd');
    EXPECT_EQ(get<uint16_t>(image, 4), 1011);
    EXPECT_EQ(image[6], 11);
    EXPECT_EQ(apl_to_utf8(image.data() + 7, 11), "AVERYVERYVE");
    EXPECT_EQ(image[25] & LOCK_MARKER_BIT, LOCK_MARKER_BIT) << "SAVE without a name marks the lock";
    uint64_t heap_top = get<uint64_t>(image, 712);
    uint64_t stack = get<uint64_t>(image, 552) - get<uint64_t>(image, 632);
    ASSERT_EQ(image.size(), heap_top + stack + 16);
    EXPECT_EQ(std::string(image.begin() + int64_t(heap_top + stack), image.begin() + int64_t(heap_top + stack + 4)),
              "CRCK");
    EXPECT_EQ(get<uint32_t>(image, heap_top + stack + 4), crc32c_portable(0, image.data(), heap_top + stack));
    EXPECT_EQ(get<uint64_t>(image, heap_top + stack + 8), heap_top + stack);
    EXPECT_EQ(apl_to_utf8(image.data() + 5305, image[5304]), p.string());
    EXPECT_EQ(get<uint32_t>(image, 564) / 10000 >= 1, true) << "a save date";
}

// A saved state indicator: its chain and its frames' names are checked too.
TEST_F(WorkspaceFilesTest, SavedStateIndicatorsAreChecked) {
    fs::path p = folder / "SUSPENDED";
    run_lines({"∇Z←H X", "Z←÷X", "∇", "H 0", ")WSID " + p.string(), ")SAVE"});
    run_lines({")SIC", ")CLEAR"});
    Bytes image = read_bytes(p);
    uint64_t heap_top = get<uint64_t>(image, offsetof(Workspace, heap_top));
    uint64_t stack_top = get<uint64_t>(image, offsetof(Workspace, stack_top));
    uint64_t link = get<uint64_t>(image, offsetof(Workspace, si_top));
    ASSERT_NE(get<uint64_t>(image, heap_top + (link - stack_top)), 0u) << "the image holds a frame";
    uint64_t frame = heap_top + (link - stack_top) - SI_FRAME_BYTES;
    ASSERT_GT(get<uint16_t>(image, frame + SIF_RECORD_COUNT), 0u);

    Bytes bad_name = image;
    put<uint16_t>(bad_name, frame - SI_RECORD_BYTES + LREC_TOKEN, 0xFFF0);
    Bytes bad_link = image;
    put<uint64_t>(bad_link, heap_top + (link - stack_top), link - 8);
    for (const Bytes& damaged : {bad_name, bad_link}) {
        std::string text = load_damaged(damaged);
        EXPECT_NE(text.find("WS DAMAGED"), std::string::npos) << text;
        EXPECT_NE(text.find("\n42\n"), std::string::npos) << text;
    }
    std::string text = run_lines({")LOAD " + p.string(), ")SI", "→"});
    EXPECT_NE(text.find("H[1] *"), std::string::npos) << text;
}

// A nested item that points outside its array, or back into it.
TEST_F(WorkspaceFilesTest, NestedItemsMustLieFurtherOnInTheirBlock) {
    std::vector<uint64_t> blocks = image_blocks(good);
    bool found = false;
    for (uint64_t blk : blocks) {
        if (good[blk + ARRAY_TYPE] != TYPE_NESTED) continue;
        found = true;
        uint64_t rank = get<uint16_t>(good, blk + ARRAY_RANK_FIELD) / 4;
        uint64_t first_item = blk + ARRAY_SHAPE + 8 * rank;
        for (uint64_t bad : {uint64_t(0) - 64, uint64_t(8), uint64_t(1) << 40}) {
            Bytes image = good;
            put<uint64_t>(image, first_item, bad);
            std::string text = load_damaged(image);
            EXPECT_NE(text.find("WS DAMAGED"), std::string::npos) << bad << "\n" << text;
            EXPECT_NE(text.find("\n42\n"), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(found);
}

// A file that is not loaded leaves the active workspace as it was, its
// message on a line of its own: a format this engine refuses, and a header
// that names a format its body does not have.
TEST_F(WorkspaceFilesTest, RefusedFormatsLeaveTheActiveWorkspace) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> apply;
        const char* message;
    };
    const Case cases[] = {
        {"other byte order", [](Bytes& b) { put<uint16_t>(b, 4, 0xF303); },
         "CONVERSION FROM BIG-ENDIAN WORKSPACE FORMAT NOT IMPLEMENTED\n"},
        {"32-bit letters", [](Bytes& b) { b[2] = b[3] = '3'; },
         "WS DAMAGED: the image does not match its 32-bit format\n"},
        {"old 32-bit letters", [](Bytes& b) { b[2] = b[3] = '2'; },
         "WS DAMAGED: the image does not match its 32-bit format\n"},
        {"32-bit letters, other byte order", [](Bytes& b) { b[2] = b[3] = '3'; put<uint16_t>(b, 4, 0xF303); },
         "WS DAMAGED: the image does not match its 32-bit format\n"},
        {"unknown letters", [](Bytes& b) { b[2] = b[3] = 'f'; }, "FILE FORMAT NOT RECOGNIZED\n"},
    };
    for (const Case& c : cases) {
        Bytes image = good;
        c.apply(image);
        std::string text = load_damaged(image);
        EXPECT_NE(text.find(c.message), std::string::npos) << c.what << "\n" << text;
        EXPECT_EQ(text.find("CLEAR WS"), std::string::npos) << c.what << "\n" << text;
        EXPECT_EQ(text.find("SAVED"), std::string::npos) << c.what << "\n" << text;
        EXPECT_NE(text.find("\n42\n"), std::string::npos) << c.what << ": Q is gone\n" << text;
    }
}

// The saved image loads back whole.
TEST_F(WorkspaceFilesTest, TheSavedImageLoadsBack) {
    std::string text = run_lines({")LOAD " + saved.string(), "A", "F 41", "N"});
    EXPECT_NE(text.find("1 2 3 4 5 6 7 8 9 10"), std::string::npos) << text;
    EXPECT_NE(text.find("\n42\n"), std::string::npos) << text;
}

// The dump of a system error is laid out as a save lays out its file,
// check included: it loads back, a changed byte is refused, and a dump
// written before there was a check loads as it always did.
TEST_F(WorkspaceFilesTest, DumpsCarryTheCheckOfASave) {
    fs::path dumped = folder / "DUMPED";
    run_lines({")LOAD " + saved.string(), ")WSID " + dumped.string()});
    ASSERT_TRUE(write_workspace_dump(ws));
    fs::path dump = folder / "DUMPED.dmp";
    const Bytes image = read_bytes(dump);
    ASSERT_GT(image.size(), sizeof(ImageCheck));
    ImageCheck check;
    std::memcpy(&check, image.data() + image.size() - sizeof check, sizeof check);
    EXPECT_EQ(check.mark, IMAGE_CHECK_MARK);
    EXPECT_EQ(check.length, image.size() - sizeof check);
    EXPECT_EQ(check.crc, crc32c(0, image.data(), check.length));
    run_lines({")CLEAR"});
    struct Case {
        const char* what;
        Bytes file;
        bool loads;
    };
    Bytes changed = image;
    changed[changed.size() / 2] ^= 0x01;
    const Case cases[] = {
        {"the dump", image, true},
        {"a changed byte", changed, false},
        {"no check", without_check(image), true},
    };
    for (const Case& c : cases) {
        std::string text = load_image(c.file, "A");
        EXPECT_EQ(text.find("WS DAMAGED") == std::string::npos, c.loads) << c.what << "\n" << text;
        // Q is the active workspace's, A the dump's.
        EXPECT_EQ(text.find("\n42\n") == std::string::npos, c.loads) << c.what << "\n" << text;
        EXPECT_NE(text.find("1 2 3 4 5 6 7 8 9 10"), std::string::npos) << c.what << "\n" << text;
    }
}

// The dump is written only to a regular file: a FIFO at its name would
// hold the failing task until something read it, and a folder or a device
// is no place for it.  Each is left as it was and no dump is counted.  A
// reader holds the FIFO open, so that a dump let through by mistake fills
// the pipe and the alarm ends the test instead of letting it wait.
TEST_F(WorkspaceFilesTest, DumpsAreWrittenOnlyToRegularFiles) {
    fs::path pipe = folder / "PIPED.dmp", directory = folder / "FOLDER.dmp", device = folder / "DEVICE.dmp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    fs::create_directory(directory);
    std::vector<fs::path> refused{pipe, directory};
    if (::geteuid() == 0 && ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) refused.push_back(device);
    const uint32_t dumps = task_area(ws).dump_count;
    ::alarm(DUMP_WAIT_SECONDS);
    for (const fs::path& node : refused) {
        fs::path id = node;
        id.replace_extension();
        run_lines({")WSID " + id.string()});
        fs::file_type type = fs::symlink_status(node).type();
        EXPECT_FALSE(write_workspace_dump(ws)) << node;
        EXPECT_EQ(fs::symlink_status(node).type(), type) << node;
    }
    ::alarm(0);
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    ::close(reader);
    EXPECT_EQ(task_area(ws).dump_count, dumps);

    run_lines({")WSID " + (folder / "FILED").string()});
    EXPECT_TRUE(write_workspace_dump(ws));
    EXPECT_TRUE(fs::is_regular_file(folder / "FILED.dmp"));
    EXPECT_EQ(task_area(ws).dump_count, dumps + 1);
}

// Record fields that only a running operation sets, all ones: the output
// counters and flags (which once muted every result of the session) and
// the flag byte beside the step mode (which once hid a class from ⎕NC and
// made the next save unloadable).  Refused by the check a save keeps and,
// in an image without one, by the record's own checks; the session goes on
// as it was.
TEST_F(WorkspaceFilesTest, RecordFieldsOfARunningOperationAreRefused) {
    fs::path p = folder / "CLASSES";
    run_lines({"∇K {", "V←1", "}", "A←⍳5", ")WSID " + p.string(), ")SAVE", ")CLEAR"});
    Bytes image = read_bytes(p);
    struct Damage {
        const char* what;
        uint64_t at;
        uint64_t bytes;
    };
    const Damage damages[] = {
        {"output counters and flags", OUTPUT_LINE_COUNT_POS, 8},
        {"auxiliary flags", AUX_FLAGS_POS, 1},
    };
    for (const Damage& d : damages) {
        Bytes damaged = image;
        std::memset(damaged.data() + d.at, 0xFF, d.bytes);
        for (bool checked : {true, false}) {
            std::string text = load_image(checked ? damaged : without_check(damaged), "1+1");
            std::string expected = checked ? "WS DAMAGED: the image does not match its checksum\n"
                                           : "WS DAMAGED: a flag of a running operation is set\n";
            EXPECT_NE(text.find(expected), std::string::npos) << d.what << "\n" << text;
            EXPECT_EQ(text.find("SAVED"), std::string::npos) << d.what << "\n" << text;
            EXPECT_NE(text.find("\n42\n"), std::string::npos) << d.what << ": the workspace changed\n" << text;
            EXPECT_NE(text.find("1+1\n2\n"), std::string::npos) << d.what << ": the session is muted\n" << text;
        }
    }
    // Undamaged, with its check or without one, the image loads whole.
    for (const Bytes& whole : {image, without_check(image)}) {
        std::string text = load_image(whole, "⎕NC 'K'");
        EXPECT_NE(text.find("SAVED"), std::string::npos) << text;
        EXPECT_NE(text.find("\n9\n"), std::string::npos) << text;
    }
}

// A save checks the workspace as its loader would and writes nothing the
// loader would refuse: the old file stays, and no new one is made.
TEST_F(WorkspaceFilesTest, ASaveNeverWritesAnImageItsLoaderRefuses) {
    fs::path other = folder / "OTHER";
    run_lines({")LOAD " + saved.string()});
    ws->aux_flags |= 0x80;
    std::string text = run_lines({")SAVE", ")SAVE " + other.string(), "A"});
    ws->aux_flags &= 0x7F;
    EXPECT_NE(text.find("NOT SAVED, WS DAMAGED: a flag of a running operation is set\n"), std::string::npos) << text;
    EXPECT_EQ(read_bytes(saved), good);
    EXPECT_FALSE(fs::exists(other));
    EXPECT_NE(text.find("1 2 3 4 5 6 7 8 9 10"), std::string::npos) << text;
    text = run_lines({")SAVE " + other.string()});
    EXPECT_TRUE(fs::exists(other)) << text;
}

// Every byte of an image is under its check: a byte changed anywhere, the
// check's own bytes included, is refused, and the active workspace stays.
TEST_F(WorkspaceFilesTest, AChangedByteIsRefusedByTheCheck) {
    const uint64_t size = good.size();
    const uint64_t places[] = {
        7,        AUX_FLAGS_POS, SYSVAR_TABLE_POS + 40, size / 2, size - 40, size - 17, size - 16, size - 12,
        size - 8, size - 1};
    for (uint64_t at : places) {
        Bytes image = good;
        image[at] ^= 0x10;
        std::string text = load_image(image);
        EXPECT_NE(text.find("WS DAMAGED"), std::string::npos) << "byte " << at << "\n" << text;
        EXPECT_NE(text.find("\n42\n"), std::string::npos) << "byte " << at << "\n" << text;
    }
}

// A save through a symbolic link replaces the file the link names, beside
// it, and keeps the link; a path that names a FIFO or a device is refused
// with the host's reason and nothing is replaced (a rename would replace
// the node itself, and a write to a FIFO waits for a reader).
TEST_F(WorkspaceFilesTest, SavesThroughLinksAndToNodesThatAreNotFiles) {
    fs::create_directories(folder / "real");
    fs::path real = folder / "real" / "w.aws", link = folder / "link.aws";
    run_lines({"X←1", ")WSID " + real.string(), ")SAVE"});
    fs::create_symlink("real/w.aws", link);
    run_lines({"X←2", ")WSID " + link.string(), ")SAVE", ")CLEAR"});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(folder / "real" / "w.aws~"));
    EXPECT_NE(run_lines({")LOAD " + real.string(), "X"}).find("\n2\n"), std::string::npos);

    fs::path fifo = folder / "fifo", device = folder / "device";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<fs::path> nodes{fifo};
    if (::geteuid() == 0 && ::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) nodes.push_back(device);
    for (const fs::path& node : nodes) {
        fs::file_type type = fs::symlink_status(node).type();
        for (const char* command : {")SAVE ", ")OUT ", ")WSID "}) {
            std::string line = std::string(command) + node.string();
            std::string text = run_lines({")CLEAR", "X←3", line, ")SAVE"});
            EXPECT_NE(text.find("IO ERROR: Invalid argument\n"), std::string::npos) << line << "\n" << text;
            EXPECT_EQ(fs::symlink_status(node).type(), type) << line;
            EXPECT_FALSE(fs::exists(node.string() + "~")) << line;
        }
    }
}

// The default library holds the user's work: the folders made for it are
// the user's alone, whatever the umask.
TEST_F(WorkspaceFilesTest, TheDefaultLibraryIsMadeForTheUserAlone) {
    if (!engine_start_up.prefs.library10.empty()) GTEST_SKIP() << "a library folder is configured";
    fs::path data = folder / "data";
    std::string old_data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    mode_t old_mask = ::umask(022);
    std::vector<uint8_t> library = library_folder(0);
    ::umask(old_mask);
    if (old_data.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", old_data.c_str(), 1);
    EXPECT_EQ(apl_to_utf8(library.data() + 1, library.size() - 1), (data / "kova" / "ws").string() + "/");
    for (const fs::path& made : {data, data / "kova", data / "kova" / "ws"})
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
}

// A save killed while it writes leaves the old file whole and loadable: the
// new image goes to a temporary first and only a rename replaces the old.
// The writer is killed part way by the file-size limit, so the kill falls
// inside the write however the processes are scheduled.
TEST_F(WorkspaceFilesTest, ASaveKilledWhileWritingLeavesTheOldFileWhole) {
    const uint64_t big = uint64_t(8) << 20;
    FilePlace place;
    place.path = saved.string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit no_core {0, 0}, one_megabyte {1 << 20, 1 << 20};
        setrlimit(RLIMIT_CORE, &no_core);
        setrlimit(RLIMIT_FSIZE, &one_megabyte);
        void* data = mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        write_whole_file(place, {{static_cast<const uint8_t*>(data), big}});
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not cut off: " << status;
    EXPECT_EQ(fs::file_size(saved.string() + "~"), uint64_t(1) << 20) << "killed part way through the temporary";
    EXPECT_EQ(read_bytes(saved), good);
    std::string text = run_lines({")LOAD " + saved.string(), "F 1"});
    EXPECT_NE(text.find("\n2\n"), std::string::npos) << text;
}

// A 32-bit image made from the layout: a header, the symbol table, and
// after it the records the entries name, in the writer's byte order.
class Old32Image {
public:
    explicit Old32Image(bool swapped) : swapped_(swapped), bytes_(SYMBOLS + 16 * (SIZE + 16), 0) {
        put16(0, 700);
        bytes_[2] = bytes_[3] = '3';
        put16(4, 1011);
        bytes_[6] = 1;
        bytes_[7] = utf8_to_apl("X")[0];
    }
    bool swapped() const { return swapped_; }
    void put16(size_t at, uint16_t v) {
        if (swapped_) v = uint16_t(v >> 8 | v << 8);
        std::memcpy(bytes_.data() + at, &v, 2);
    }
    void put32(size_t at, uint32_t v) {
        if (swapped_) v = __builtin_bswap32(v);
        std::memcpy(bytes_.data() + at, &v, 4);
    }
    uint32_t append(const Bytes& data) {
        uint32_t at = uint32_t(bytes_.size());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        while (bytes_.size() % 4) bytes_.push_back(0);
        return at;
    }
    // Entry k: the name (inline up to three characters, else a name block),
    // its class and value word.
    void entry(unsigned k, const std::string& name, uint8_t cls, uint32_t value) {
        Bytes n = utf8_to_apl(name);
        size_t at = SYMBOLS + 16 * k;
        uint32_t word = 0;
        if (n.size() <= 3) {
            for (size_t i = 0; i < n.size(); ++i) word |= uint32_t(n[i]) << (8 * i);
        } else {
            Bytes block(8, 0);
            block.insert(block.end(), n.begin(), n.end());
            word = append(block);
        }
        put32(at, word);
        put32(at + 4, value);
        bytes_[at + 8] = cls;
        bytes_[at + 9] = uint8_t(n.size());
    }
    // A variable's value: its portable record with its size word before it.
    uint32_t record(const Bytes& record) {
        Bytes size;
        field32(size, uint32_t(record.size()));
        append(size);
        return append(record);
    }
    Bytes finish() {
        put16(1012, SIZE);
        put16(1014, SIZE / 27);
        put32(408, uint32_t(bytes_.size()));
        return bytes_;
    }

    // Fields written in the writer's byte order into a piece being built.
    void field16(Bytes& b, uint16_t v) const {
        if (swapped_) v = uint16_t(v >> 8 | v << 8);
        b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    }
    void field32(Bytes& b, uint32_t v) const {
        if (swapped_) v = __builtin_bswap32(v);
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void set32(Bytes& b, size_t at, uint32_t v) const {
        if (swapped_) v = __builtin_bswap32(v);
        std::memcpy(b.data() + at, &v, 4);
    }

    // A line of a function in the 32-bit form, token by token.
    struct Line {
        const Old32Image* image;
        uint16_t label = 0;
        std::vector<Bytes> statements{Bytes{}};
        Bytes& last() { return statements.back(); }
        Line& name(unsigned k) {
            last().insert(last().end(), {uint8_t((2 * k) >> 8), uint8_t(2 * k)});
            return *this;
        }
        Line& glyphs(const std::string& text) {
            for (uint8_t c : utf8_to_apl(text))
                last().push_back(c >= 167 && c <= 175 ? high_glyph_token(c) : one_byte_token(c));
            return *this;
        }
        Line& control(uint8_t token) {
            last().push_back(token);
            return *this;
        }
        // Integer constants of four bytes each, big-endian.
        Line& integers(const std::vector<int32_t>& values) {
            for (int32_t v : values)
                last().insert(last().end(), {uint8_t(uint32_t(v) >> 24), uint8_t(uint32_t(v) >> 16),
                                             uint8_t(uint32_t(v) >> 8), uint8_t(v)});
            image->field16(last(), uint16_t(values.size()));
            last().push_back(CONST_INTEGER);
            return *this;
        }
        Line& quoted(const std::string& text) {
            Bytes t = utf8_to_apl(text);
            last().insert(last().end(), t.begin(), t.end());
            image->field16(last(), uint16_t(t.size()));
            last().push_back(CONST_QUOTED);
            return *this;
        }
        Line& labelled(unsigned k) {
            label = uint16_t(2 * k);
            return *this;
        }
    };
    Line line() const { return Line{this}; }

    // A function record: the header line and the body lines, those from
    // `split` on in a further block.
    uint32_t function(uint16_t header_word, uint16_t locals, const std::vector<Line>& lines, size_t split) {
        auto lines_of = [&](size_t from, size_t to) {
            Bytes out;
            for (size_t i = from; i < to; ++i) {
                Bytes body;
                for (const Bytes& s : lines[i].statements) {
                    field16(body, uint16_t(s.size() + 3));
                    body.push_back(TOKEN_STATEMENT);
                    body.insert(body.end(), s.begin(), s.end());
                }
                field16(body, 0);
                field16(out, uint16_t(body.size() + 6));
                out.insert(out.end(), {0, 0});
                field16(out, lines[i].label);
                out.insert(out.end(), body.begin(), body.end());
            }
            field16(out, 0);
            return out;
        };
        auto block = [&](Bytes head, const Bytes& lines_bytes, uint32_t next) {
            head.insert(head.end(), lines_bytes.begin(), lines_bytes.end());
            while (head.size() % 4) head.push_back(0);
            set32(head, 4, uint32_t(head.size()));
            set32(head, 8, next);
            return append(head);
        };
        uint32_t further = split < lines.size() ? block(Bytes(12, 0), lines_of(split, lines.size()), 0) : 0;
        Bytes head(12, 0);
        head[0] = 4;
        field16(head, header_word);
        field16(head, locals);
        field32(head, 12345678);
        field32(head, 121126);
        return block(head, lines_of(0, std::min(split, lines.size())), further);
    }

    // An object record: type, number, class, link, its name's entry, and
    // members (name entry, kind, value).
    struct Member {
        unsigned k;
        uint8_t kind;
        uint32_t value;
    };
    uint32_t object(uint8_t type, uint32_t number, uint32_t of_class, unsigned name_k,
                    const std::vector<Member>& members) {
        Bytes r;
        r.insert(r.end(), {type == OBJECT_TYPE_CLASS ? uint8_t(5) : uint8_t(1), 0, 0, 0});
        field32(r, 0);
        r.insert(r.end(), {type, 0, 0, 0});
        field32(r, number);
        field32(r, of_class);
        field32(r, 0);
        field32(r, uint32_t(16 * name_k));
        for (uint32_t v : {0u, 0u, 0u, number, 0u}) field32(r, v);
        field32(r, uint32_t(members.size()));
        field32(r, 0);
        for (const Member& m : members) {
            field16(r, uint16_t(2 * m.k));
            r.insert(r.end(), {m.kind, 0});
            field32(r, m.value);
            field32(r, 0);
            field32(r, 0);
        }
        set32(r, 4, uint32_t(r.size()));
        return append(r);
    }
    // The object table: entry i names record i (0 for a free one).
    void object_table(const std::vector<uint32_t>& records) {
        Bytes t(8, 0);
        field32(t, uint32_t(records.size() + 1));
        field32(t, 0);
        for (uint32_t r : records) field32(t, r);
        set32(t, 4, uint32_t(t.size()));
        put32(984, append(t));
    }

    static constexpr size_t SYMBOLS = 1016;
    static constexpr uint16_t SIZE = 27;

private:
    bool swapped_;
    Bytes bytes_;
};

// The portable record of a value typed in the session.
Bytes record_of(const std::string& expression, WorkspaceFilesTest& t, Workspace*& ws) {
    t.run_lines({"TMP←" + expression});
    std::vector<uint8_t> name = utf8_to_apl("TMP");
    uint64_t rel = find_or_add_symbol(name.data(), 3, ws);
    uint64_t b = symbol_at(ws, rel).value;
    Bytes record(1 << 16);
    EXPECT_EQ(array_to_record(ws_ptr(ws, b), record.data(), record.size()), 0);
    record.resize(get<uint32_t>(record, RECORD_TOTAL));
    return record;
}

// A portable record as a writer of the other byte order lays it out: its
// size, rank, shape, elements and item offsets turned round.
void reverse_record(Bytes& r, size_t at) {
    auto flip = [&](size_t p, size_t n) { std::reverse(r.begin() + int64_t(p), r.begin() + int64_t(p + n)); };
    uint16_t rank_field = get<uint16_t>(r, at + RECORD_RANK_FIELD);
    size_t rank = rank_field / 4, data = at + RECORD_HEADER_BYTES + 4 * rank;
    uint64_t n = 1;
    for (size_t k = 0; k < rank; ++k) n *= get<uint32_t>(r, at + RECORD_SHAPE + 4 * k);
    uint8_t type = r[at + RECORD_TYPE];
    if (type == RECORD_NESTED)
        for (uint64_t i = 0; i < n; ++i) reverse_record(r, at + get<uint32_t>(r, data + 4 * i));
    // An empty nested array's prototype follows its header.
    if (type == RECORD_NESTED && n == 0 && get<uint32_t>(r, at + RECORD_TOTAL) > data - at + RECORD_HEADER_BYTES)
        reverse_record(r, data);
    uint64_t words = type == RECORD_BOOL ? (n + 31) / 32 : type == RECORD_CHAR ? 0 : n;
    size_t width = type == RECORD_FLOAT ? 8 : 4;
    for (uint64_t i = 0; i < words; ++i) flip(data + width * i, width);
    flip(at + RECORD_TOTAL, 4);
    flip(at + RECORD_RANK_FIELD, 2);
    for (size_t k = 0; k < rank; ++k) flip(at + RECORD_SHAPE + 4 * k, 4);
}

TEST_F(WorkspaceFilesTest, ThirtyTwoBitImagesConvert) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "other byte order" : "this byte order");
        run_lines({")CLEAR"});
        Old32Image old(swapped);
        auto value = [&](const std::string& expression) {
            Bytes r = record_of(expression, *this, ws);
            if (swapped) reverse_record(r, 0);
            return old.record(r);
        };
        old.entry(1, "⎕IO", NC_PERMANENT, 0);
        old.entry(16, "ABC", NC_VARIABLE, value("2 3⍴⍳6"));
        old.entry(17, "LONGNAME", NC_VARIABLE, value("(1 2)('AB' 3.5)"));
        old.entry(18, "B", NC_VARIABLE, value("40⍴1 0 0"));
        old.entry(19, "E", NC_VARIABLE, value("0⍴⊂'AB' 1.5"));
        fs::path p = folder / "OLD";
        write_bytes(p, old.finish());
        std::string text = run_lines({")XLOAD " + p.string(), "ABC", "LONGNAME", "⎕IO", "+/B", "⍴↑E"});
        EXPECT_NE(text.find("\n1 2 3\n4 5 6\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n1 2  AB 3.5\n"), std::string::npos) << text;
        EXPECT_NE(text.find("⎕IO\n0\n"), std::string::npos) << text;
        EXPECT_NE(text.find("+/B\n14\n"), std::string::npos) << text;
        EXPECT_NE(text.find("⍴↑E\n2\n"), std::string::npos) << text;
    }
}

// The portable record of a scalar, an integer or an object reference, in
// the image's byte order.
Bytes scalar_record(const Old32Image& old, uint8_t type, uint32_t value) {
    Bytes r(8, 0);
    old.set32(r, RECORD_TOTAL, 16);
    r.insert(r.end(), {type, 0, 0, 0});
    old.field32(r, value);
    return r;
}

// Where the fixture's parts lie, for the cases that damage them.
struct OldFixture {
    Bytes image;
    uint32_t function;  // FOO's record
    uint32_t class_record;
};

// A 32-bit workspace with a function FOO (constants, one of them negative
// and one a vector, a control structure, a branch to a label, a system
// name, its lines in two blocks), a class Counter (a field Step, a method
// Bump, a constructor) and an instance of it in C, as the 32-bit engine
// lays them out.
OldFixture old_fixture(bool swapped) {
    enum : unsigned { FOO = 16, R, X, T, L1, COUNTER, STEP, BUMP, N, C, TS };
    Old32Image old(swapped);
    std::vector<Old32Image::Line> foo{
        old.line().name(R).glyphs("←").name(FOO).name(X).glyphs(";").name(T),
        old.line().name(T).glyphs("←").integers({-3}),
        old.line().control(CW_IF).name(X).glyphs(">").integers({0}),
        old.line().name(T).glyphs("←").name(X).glyphs("×").integers({100000}),
        old.line().control(CW_ENDIF),
        old.line().glyphs("→").name(L1),
        old.line().name(T).glyphs("←").integers({-1, 2, -300000}),
        old.line().labelled(L1).name(R).glyphs("←").name(T).glyphs("+").integers({7}).glyphs("-⍴").name(TS),
    };
    OldFixture f;
    f.function = old.function(0x8001, 1, foo, 5);
    uint32_t bump = old.function(0x8001, 0,
                                 {old.line().name(R).glyphs("←").name(BUMP).name(X),
                                  old.line().name(R).glyphs("←").name(X).glyphs("+").name(STEP)},
                                 2);
    uint32_t constructor =
        old.function(0x0001, 0, {old.line().name(COUNTER).name(N), old.line().name(STEP).glyphs("←").name(N)}, 2);
    f.class_record = old.object(OBJECT_TYPE_CLASS, 1, 0, COUNTER,
                                {{STEP, MEMBER_FIELD, old.record(scalar_record(old, RECORD_INT, 10))},
                                 {BUMP, NC_MONADIC_FUNCTION, bump},
                                 {COUNTER, NC_MONADIC_FUNCTION, constructor}});
    uint32_t instance = old.object(OBJECT_TYPE_INSTANCE, 2, 1, COUNTER,
                                   {{STEP, MEMBER_FIELD, old.record(scalar_record(old, RECORD_INT, 5))}});
    old.object_table({f.class_record, instance});
    old.entry(FOO, "FOO", NC_MONADIC_FUNCTION, f.function);
    old.entry(R, "R", NC_UNDEFINED, 0);
    old.entry(X, "X", NC_UNDEFINED, 0);
    old.entry(T, "T", NC_UNDEFINED, 0);
    old.entry(L1, "L1", NC_UNDEFINED, 0);
    old.entry(COUNTER, "Counter", NC_OBJECT_REFERENCE, old.record(scalar_record(old, RECORD_REF, 1)));
    old.entry(STEP, "Step", NC_UNDEFINED, 0);
    old.entry(BUMP, "Bump", NC_UNDEFINED, 0);
    old.entry(N, "N", NC_UNDEFINED, 0);
    old.entry(C, "C", NC_VARIABLE, old.record(scalar_record(old, RECORD_REF, 2)));
    old.entry(TS, "⎕TS", NC_SYSTEM_VARIABLE, 0);
    f.image = old.finish();
    return f;
}

TEST_F(WorkspaceFilesTest, ThirtyTwoBitFunctionsAndClassesConvert) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "other byte order" : "this byte order");
        // A copy reads the 32-bit file, the load after the save the 64-bit one.
        fs::path p = folder / "OLD", p32 = folder / "OLD32";
        write_bytes(p, old_fixture(swapped).image);
        write_bytes(p32, old_fixture(swapped).image);
        std::string text =
            run_lines({")XLOAD " + p.string(), "FOO 2", "FOO ¯1", "FOO 30000", "⎕CR 'FOO'", "C.Bump 1",
                       "D←⎕NEW Counter 7", "D.Bump 1", "C.Bump 1", "Counter", ")SI", ")SAVE", ")LOAD " + p.string(),
                       "D.Bump 2", "FOO 1", ")CLEAR", ")COPY " + p32.string() + " FOO", "FOO 3", ")FNS"});
        for (const char* shown : {"FOO 2\n200000\n", "FOO ¯1\n¯3\n", "FOO 30000\n3000000000\n",
                                  "⎕CR 'FOO'\nR←FOO X;T\nT←¯3\n:If X>0\n  T←X×100000\n:EndIf\n→L1\n"
                                  "T←¯1 2 ¯300000\nL1:R←T+7-⍴⎕TS\n",
                                  "C.Bump 1\n6\n", "D.Bump 1\n8\n", "Counter\n{Counter}\n", "D.Bump 2\n9\n",
                                  "FOO 1\n100000\n", "FOO 3\n300000\n", ")FNS\nFOO\n"})
            EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
        // The state indicator is empty.
        size_t si = text.find(")SI\n"), save = text.find(")SAVE");
        ASSERT_LT(si, save);
        EXPECT_EQ(text.find_first_not_of(' ', si + 4), save) << text;
    }
}

// A damaged 32-bit image is refused with the fault named, and the active
// workspace stays.
TEST_F(WorkspaceFilesTest, DamagedThirtyTwoBitFunctionsAndClassesLeaveTheActiveWorkspace) {
    const size_t foo_entry = Old32Image::SYMBOLS + 16 * 16;
    struct Case {
        const char* what;
        std::function<void(OldFixture&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {"cut short",
         [](OldFixture& f) {
             f.image.resize(f.class_record + 20);
             put<uint32_t>(f.image, 408, f.class_record + 20);
         },
         "WS DAMAGED: a name of the symbol table does not hold together"},
        {"a function past the end", [&](OldFixture& f) { put<uint32_t>(f.image, foo_entry + 4, 0xFFFFFF00); },
         "WS DAMAGED: a function record does not hold together"},
        {"a line longer than its block", [](OldFixture& f) { put<uint16_t>(f.image, f.function + 24, 0x7000); },
         "WS DAMAGED: a function record does not hold together"},
        {"a statement longer than its line", [](OldFixture& f) { put<uint16_t>(f.image, f.function + 30, 200); },
         "WS DAMAGED: a function record does not hold together"},
        {"a constant longer than its statement",
         [](OldFixture& f) {
             // Line 1 (T←¯3): its count of one constant becomes 9.
             uint64_t line1 = f.function + 24 + get<uint16_t>(f.image, f.function + 24);
             put<uint16_t>(f.image, line1 + 6 + 3 + 2 + 1 + 4, 9);
         },
         "WS DAMAGED: a function record does not hold together"},
        {"a token naming no entry", [](OldFixture& f) { f.image[f.function + 34] = 2 * 40; },
         "WS DAMAGED: a line names no entry of the symbol table"},
        {"a header against its class", [&](OldFixture& f) { f.image[foo_entry + 8] = NC_DYADIC_FUNCTION; },
         "WS DAMAGED: a function's header disagrees with its record or its name"},
        {"a local count against the header's names", [](OldFixture& f) { put<uint16_t>(f.image, f.function + 14, 3); },
         "WS DAMAGED: a function's header disagrees with its record or its name"},
        {"an object's number", [](OldFixture& f) { put<uint32_t>(f.image, f.class_record + 12, 7); },
         "WS DAMAGED: an object record does not hold together"},
        {"an object's member count", [](OldFixture& f) { put<uint32_t>(f.image, f.class_record + 48, 100000); },
         "WS DAMAGED: an object record does not hold together"},
        {"a reference past the table", [](OldFixture& f) { put<uint32_t>(f.image, f.class_record + 20, 9); },
         "WS DAMAGED: an object record does not hold together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OldFixture f = old_fixture(false);
        c.damage(f);
        std::string text = load_image(f.image);
        EXPECT_NE(text.find(std::string(c.message) + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("CLEAR WS"), std::string::npos) << text;
        EXPECT_NE(text.find("\n42\n"), std::string::npos) << text;
    }
}

TEST_F(WorkspaceFilesTest, ThirtyTwoBitImagesThatCannotConvertLeaveTheActiveWorkspace) {
    struct Case {
        bool swapped;
        uint16_t si_depth;
        bool function;
        const char* message;
    };
    const Case cases[] = {
        {false, 1, false, "WS WAS SAVED WITH )SI - CANNOT CONVERT TO NEW FORMAT"},
        {true, 1, false, "CANNOT LOAD WS SAVED UNDER DIFFERENT BYTE ORDER WITH )SI"},
        {false, 0, true, "WS DAMAGED: a function record does not hold together"},
    };
    for (const Case& c : cases) {
        Old32Image old(c.swapped);
        old.put16(332, c.si_depth);
        if (c.function) old.entry(16, "FN", NC_MONADIC_FUNCTION, 0);
        fs::path p = folder / "OLD";
        write_bytes(p, old.finish());
        std::string text = load_damaged(read_bytes(p));
        EXPECT_NE(text.find(std::string(c.message) + "\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("CLEAR WS"), std::string::npos) << text;
        EXPECT_NE(text.find("\n42\n"), std::string::npos) << text;
    }
}

// Workspaces of several megabytes, whose files are read in several pieces.
class LargeWorkspaceFilesTest : public WorkspaceFilesTest {
protected:
    LargeWorkspaceFilesTest() : WorkspaceFilesTest(uint64_t(64) << 20) {}
};

// The check is computed piece by piece as the file is read: a byte changed
// on either side of a boundary between pieces, or in the last piece, is
// refused as anywhere else, and the unchanged file loads.
TEST_F(LargeWorkspaceFilesTest, AChangedByteIsRefusedInEveryPiece) {
    fs::path big = folder / "BIG";
    run_lines({"B←1000000⍴0.25", ")WSID " + big.string(), ")SAVE", ")CLEAR"});
    const Bytes image = read_bytes(big);
    const uint64_t size = image.size();
    ASSERT_GT(size, 3 * WORKSPACE_PIECE_BYTES);
    expect_refused_at(
        image, {WORKSPACE_PIECE_BYTES - 1, WORKSPACE_PIECE_BYTES, 2 * WORKSPACE_PIECE_BYTES + 5, size - 17, size - 12},
        "WS DAMAGED");
    std::string text = load_image(image, "⍴B");
    EXPECT_NE(text.find("\n1000000\n"), std::string::npos) << text;
}

// An image large enough to be checked behind the read (on a second
// thread where the process may use one): a byte changed in the first
// piece, the middle or the last piece is refused, and the file loads.
class HugeWorkspaceFilesTest : public WorkspaceFilesTest {
protected:
    HugeWorkspaceFilesTest() : WorkspaceFilesTest(uint64_t(96) << 20) {}
};

TEST_F(HugeWorkspaceFilesTest, AChangedByteIsRefusedBehindTheRead) {
    fs::path big = folder / "BIG";
    run_lines({"B←5000000⍴0.25", ")WSID " + big.string(), ")SAVE", ")CLEAR"});
    const Bytes image = read_bytes(big);
    const uint64_t size = image.size();
    ASSERT_GT(size, CHECK_BEHIND_BYTES);
    expect_refused_at(image, {100, size / 2, size - 17}, "WS DAMAGED: the image does not match its checksum");
    std::string text = load_image(image, "⍴B");
    EXPECT_NE(text.find("\n5000000\n"), std::string::npos) << text;
}

// The check of a file read in pieces is the check of its bytes in one pass
// (all but the last 16, which may be the check itself), whatever the
// size of the file and of its pieces, and however the read ends: after
// every piece, with none reported (the loader then checks the rest
// itself), or abandoned part way.
TEST(ImageCheckRunTest, TheCheckFollowsTheReadToItsEnd) {
    const uint64_t largest = CHECK_BEHIND_BYTES + 3 * WORKSPACE_PIECE_BYTES + 5;
    Bytes file(largest);
    uint32_t x = 12345;
    for (uint8_t& b : file) b = uint8_t((x = x * 1103515245 + 12345) >> 24);
    struct Case {
        uint64_t length;
        uint64_t piece;  // 0: no piece reported
    };
    const Case cases[] = {
        {4, WORKSPACE_PIECE_BYTES},
        {WORKSPACE_PIECE_BYTES + 100, WORKSPACE_PIECE_BYTES},
        {CHECK_BEHIND_BYTES, WORKSPACE_PIECE_BYTES},
        {largest, WORKSPACE_PIECE_BYTES},
        {largest, 1000003},
        {largest, 0},
    };
    for (const Case& c : cases) {
        ImageCheckRun run(file.data(), c.length);
        for (uint64_t filled = 0; c.piece != 0 && filled < c.length;) {
            filled = std::min(c.length, filled + c.piece);
            advance_image_check(run, filled);
        }
        ImageCheckSoFar so_far = end_image_check(run);
        uint64_t covered = c.length - std::min<uint64_t>(c.length, sizeof(ImageCheck));
        EXPECT_EQ(so_far.covered, c.piece != 0 ? covered : 0) << c.length << " in pieces of " << c.piece;
        EXPECT_EQ(so_far.crc, c.piece != 0 ? crc32c(0, file.data(), covered) : 0)
            << c.length << " in pieces of " << c.piece;
    }
    // Abandoned after a few pieces: the record's end waits for the check.
    {
        ImageCheckRun run(file.data(), largest);
        for (uint64_t filled = WORKSPACE_PIECE_BYTES; filled <= 3 * WORKSPACE_PIECE_BYTES;
             filled += WORKSPACE_PIECE_BYTES)
            advance_image_check(run, filled);
    }
}

// A load reads the file straight into the memory the workspace keeps: it
// faults in each page of the image once at most and never a copy of it,
// into a clear workspace or over the same workspace (counted by the
// process's minor page faults, which the test's one thread alone takes).
TEST_F(LargeWorkspaceFilesTest, ALoadFaultsInEachPageOfTheImageOnce) {
    fs::path big = folder / "BIG";
    run_lines({"B←2000000⍴0.25", ")WSID " + big.string(), ")SAVE", ")CLEAR"});
    const uint64_t pages = fs::file_size(big) / uint64_t(sysconf(_SC_PAGESIZE));
    for (const char* over : {"a clear workspace", "the same workspace"}) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        std::string text = run_lines({")LOAD " + big.string()});
        getrusage(RUSAGE_SELF, &after);
        EXPECT_NE(text.find("SAVED"), std::string::npos) << text;
        EXPECT_LE(uint64_t(after.ru_minflt - before.ru_minflt), pages + pages / 10 + 256) << "over " << over;
    }
}

// A temporary is removed only when no live writer holds it: one a killed
// writer left goes, one being written stays, and a save meanwhile fails
// without touching it.
TEST(TemporaryFilesTest, OnlyATemporaryNobodyWritesIsRemoved) {
    char pattern[] = "/tmp/kova-temporary-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path folder = pattern;
    std::string path = (folder / "w.aws").string();
    std::string temporary = temporary_name(path);

    write_bytes(temporary, Bytes{'h', 'a', 'l', 'f'});
    EXPECT_TRUE(remove_stale_temporary(path));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(remove_stale_temporary(path)) << "no temporary at all";

    int writer = open_temporary(path);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "live", 4), 4);
    EXPECT_FALSE(remove_stale_temporary(path));
    FilePlace place;
    place.path = path;
    const uint8_t other[] = {'o', 't', 'h', 'e', 'r'};
    EXPECT_EQ(write_whole_file(place, {{other, sizeof other}}), FILE_FAILED);
    EXPECT_EQ(read_bytes(temporary), (Bytes{'l', 'i', 'v', 'e'}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(commit_temporary(writer, path));
    EXPECT_EQ(read_bytes(path), (Bytes{'l', 'i', 'v', 'e'}));
    EXPECT_FALSE(fs::exists(temporary));

    // The next save goes through a temporary of its own, whatever was left.
    write_bytes(temporary, Bytes{});
    EXPECT_EQ(write_whole_file(place, {{other, sizeof other}}), FILE_OK);
    EXPECT_EQ(read_bytes(path), Bytes(other, other + sizeof other));
    EXPECT_FALSE(fs::exists(temporary));

    // A re-save keeps the mode the file was given, whatever the umask.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604)}) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(write_whole_file(place, {{other, sizeof other}}), FILE_OK);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    fs::remove_all(folder);
}

struct StampCase {
    uint32_t time_of_day;
    uint32_t date;
    uint16_t format;
    const char* text;
};

TEST(TimeStampTest, TimeAndDateStyles) {
    const uint32_t t140509 = ((14 * 60 + 5) * 60 + 9) * 1000;
    const uint32_t d261211 = 12 * 10000 + 11 * 100 + 26;
    const StampCase cases[] = {
        {t140509, d261211, 0x0000, "14.05.09 12/11/26"},
        {t140509, d261211, 0x0001, "14:05:09 12/11/26"},
        {t140509, d261211, 0x0403, "2:05:09 PM 2026-12-11"},
        {t140509, d261211, 0x0483, "2026-12-11 2:05:09 PM"},
        {t140509, d261211, 0x0102, "2.05.09 PM 12/11/2026"},
        {t140509, d261211, 0x0200, "14.05.09 11/12/26"},
        {t140509, d261211, 0x0300, "14.05.09 11/12/2026"},
        {5 * 1000, 1 * 10000 + 2 * 100 + 70, 0x0102, "0.00.05 AM 1/02/1970"},
        {12 * 3600 * 1000, d261211, 0x0003, "12:00:00 PM 12/11/26"},
    };
    for (const StampCase& c : cases) EXPECT_EQ(format_time_stamp(c.time_of_day, c.date, c.format), c.text) << c.text;
}

}  // namespace
