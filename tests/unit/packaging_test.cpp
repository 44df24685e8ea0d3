// Packaging a workspace as a program: the stub, the image as a save writes
// it (its check included) and the trailer, byte by byte; a missing stub
// leaves no target.
#include "engine/workspace/packaging.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/crc32c.h"
#include "engine/runtime/errors.h"
#include "engine/workspace/workspace_files.h"
#include "engine/workspace/workspace_image.h"
#include "workspace_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, so a target that was never written shows up
// as a wrong size.
Bytes file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class PackagingTest : public WorkspaceTest {
protected:
    // KOVA_PATH points at a fresh folder for each test, so the only stub there is the one
    // make_stub writes.
    void SetUp() override {
        WorkspaceTest::SetUp();
        char pattern[] = "/tmp/kova-package-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        const char* kept = std::getenv("KOVA_PATH");
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // outlive the change.
        if (kept) old_path = kept;
        // This tells a variable that was unset from one set to an empty string; TearDown unsets
        // the first and restores the second.
        had_path = kept != nullptr;
        ::setenv("KOVA_PATH", folder.c_str(), 1);
    }
    void TearDown() override {
        if (had_path) ::setenv("KOVA_PATH", old_path.c_str(), 1);
        else ::unsetenv("KOVA_PATH");
        fs::remove_all(folder);
        WorkspaceTest::TearDown();
    }
    // The unnamed stream is closed at the end of its statement, so the stub is whole on disk when
    // the packaging reads it.
    void make_stub(const Bytes& bytes) {
        fs::create_directories(folder / PACKAGE_STUB_FOLDER);
        std::ofstream(folder / PACKAGE_STUB_FOLDER / PACKAGE_STUB_NAME, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path folder;
    std::string old_path;
    bool had_path = false;
};

TEST_F(PackagingTest, StubThenImageThenTrailer) {
    const Bytes stub = {'#', '!', 's', 't', 'u', 'b', '\n'};
    make_stub(stub);
    // A value with two different bytes shows the byte order in the trailer: 0x1234 must come out
    // as 34 12 00 00.
    ws_store<uint64_t>(ws, PACKAGED_SIZE_POS, 0x1234);
    fs::path target = folder / "app";
    ASSERT_EQ(package_workspace_as_application(target.string(), ws), 0);
    Bytes file = file_bytes(target);
    // The image holds the bytes up to heap_top and those from stack_top to stack_base, not the
    // free space between them.
    uint64_t saved = ws->heap_top + (ws->stack_base - ws->stack_top);
    uint64_t image = saved + sizeof(ImageCheck);
    ASSERT_EQ(file.size(), stub.size() + image + PACKAGE_TRAILER_BYTES);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 7), stub);
    EXPECT_EQ(std::memcmp(file.data() + stub.size(), ws_base(ws), ws->heap_top), 0) << "the record and heap";
    EXPECT_EQ(std::memcmp(file.data() + stub.size() + ws->heap_top, ws_ptr(ws, ws->stack_top),
                          ws->stack_base - ws->stack_top),
              0)
        << "then the stack area";
    ImageCheck check;
    // The check is copied out because it may start at an unaligned byte of the file, here after a
    // stub of seven bytes.
    std::memcpy(&check, file.data() + stub.size() + saved, sizeof check);
    EXPECT_EQ(check.mark, IMAGE_CHECK_MARK) << "then the check a save writes";
    EXPECT_EQ(check.length, saved);
    // The sum covers the record, heap and stack area, but neither the stub before them nor the
    // check itself.
    EXPECT_EQ(check.crc, crc32c(0, file.data() + stub.size(), saved));
    Bytes trailer(file.end() - PACKAGE_TRAILER_BYTES, file.end());
    Bytes expected(16, 0);
    for (uint32_t v : {uint32_t(0x1234), uint32_t(stub.size()), uint32_t(image)})
        for (int k = 0; k < 4; ++k) expected.push_back(uint8_t(v >> (8 * k)));
    for (uint8_t b : {0x98, 0x95, 0xAD, 0xDE}) expected.push_back(b);
    EXPECT_EQ(trailer, expected);
}

TEST_F(PackagingTest, WithoutAStubNothingIsWritten) {
    fs::path target = folder / "app";
    EXPECT_EQ(package_workspace_as_application(target.string(), ws), int(ERR_LOGICAL_UNIT_NOT_FOUND));
    EXPECT_FALSE(fs::exists(target));
    make_stub({1, 2, 3});
    EXPECT_EQ(package_workspace_as_application((folder / "no" / "app").string(), ws), int(ERR_LOGICAL_UNIT_NOT_FOUND))
        << "a target that cannot be made";
}

TEST_F(PackagingTest, AFailedWriteRemovesTheHalfWrittenTarget) {
    make_stub(Bytes(100, 7));
    fs::path target = folder / "app";
    // Files of this process may grow to 4 KB only: the stub fits, the image
    // does not.
    rlimit kept{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
    // By default SIGXFSZ ends the process; when it is ignored, the write past the limit fails with
    // an error instead.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    // Only the soft limit is lowered, so the process may raise it again without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = package_workspace_as_application(target.string(), ws);
    ::setrlimit(RLIMIT_FSIZE, &kept);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, int(ERR_FILE_IO));
    EXPECT_FALSE(fs::exists(target));
}

}  // namespace
