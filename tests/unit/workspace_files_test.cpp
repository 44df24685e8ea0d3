// Workspace files: damaged and hostile images are refused with the active
// workspace untouched, refused formats leave a clear workspace, a save
// killed while it writes leaves the old file whole, and time stamps follow
// the time and date styles.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/workspace/clear_workspace.h"
#include "engine/workspace/identification.h"
#include "engine/workspace/workspace_files.h"
#include "workspace_fixture.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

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

class WorkspaceFilesTest : public SessionTest {
protected:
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

    // Runs lines; a replacement of the workspace (a load or a clear) ends
    // the lines run so far, and the rest run on the new workspace.
    std::string run_lines(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            session.output.clear();
            session.script.assign(1, line);
            try {
                immediate_execution_loop(ws);
            } catch (const CollectingTask::SessionEnded&) {
            } catch (const WorkspaceReplaced&) {
                ws = session.ws;
            }
            flush_output();
            text += session.output;
        }
        for (char& c : text)
            if (c == '\r') c = '\n';
        return text;
    }

    std::string load_damaged(const Bytes& image) {
        fs::path p = folder / "DAMAGED";
        write_bytes(p, image);
        return run_lines({"Q←42", ")LOAD " + p.string(), "Q"});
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
        {"index origin out of range", [](Bytes& b) { put<uint64_t>(b, SYSVAR_TABLE_POS + 32 + 8, 7); }, "WS DAMAGED"},
    };
    for (const Damage& d : damages) {
        Bytes image = good;
        d.apply(image);
        std::string text = load_damaged(image);
        EXPECT_NE(text.find(d.message), std::string::npos) << d.what << "\n" << text;
        EXPECT_NE(text.find("\n42\n"), std::string::npos) << d.what << ": the active workspace changed\n" << text;
    }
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

// Formats this engine refuses leave a clear workspace after their message.
TEST_F(WorkspaceFilesTest, RefusedFormatsLeaveAClearWorkspace) {
    Bytes swapped = good;
    put<uint16_t>(swapped, 4, 0xF303);
    std::string text = load_damaged(swapped);
    EXPECT_NE(text.find("CONVERSION FROM BIG-ENDIAN WORKSPACE FORMAT NOT IMPLEMENTED\nCLEAR WS\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("VALUE ERROR"), std::string::npos) << "Q is gone\n" << text;
}

// The saved image loads back whole.
TEST_F(WorkspaceFilesTest, TheSavedImageLoadsBack) {
    std::string text = run_lines({")LOAD " + saved.string(), "A", "F 41", "N"});
    EXPECT_NE(text.find("1 2 3 4 5 6 7 8 9 10"), std::string::npos) << text;
    EXPECT_NE(text.find("\n42\n"), std::string::npos) << text;
}

// A save killed while it writes leaves the old file whole and loadable: the
// new image goes to a temporary first and only a rename replaces the old.
TEST_F(WorkspaceFilesTest, ASaveKilledWhileWritingLeavesTheOldFileWhole) {
    const uint64_t big = uint64_t(1) << 30;
    FilePlace place;
    place.path = saved.string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        void* data = mmap(nullptr, big, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        write_whole_file(place, static_cast<const uint8_t*>(data), big);
        _exit(0);
    }
    fs::path temporary = saved.string() + "~";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while (!(fs::exists(temporary, ec) && fs::file_size(temporary, ec) > 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before it could be killed";
    EXPECT_EQ(read_bytes(saved), good);
    std::string text = run_lines({")LOAD " + saved.string(), "F 1"});
    EXPECT_NE(text.find("\n2\n"), std::string::npos) << text;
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
