// Paths and names, whole files, the workspace listing and the folder
// matrix, native files and host commands on the front end's machine.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "common/char_tables.h"
#include "frontend/app/file_services.h"
#include "frontend/app/host_services.h"
#include "frontend/app/native_files.h"

namespace {

namespace fs = std::filesystem;
using namespace kovawin;

// Runs the file services against real files and a real shell, and compares the returned codes with
// the bytes, names or matrices they leave. Tests that need files build a TempFolder, fill it with
// file() and pass its paths to the service. Process id and counter keep folders of parallel runs
// and of one run apart, and the destructor removes the whole tree. Texts that cross to the engine
// in the APL code are compared through apl(). The workspace listing takes no handle, so its Begin,
// Next and End calls share hidden state and their order matters.
struct TempFolder {
    fs::path path;
    TempFolder() {
        static int counter = 0;
        path = fs::temp_directory_path() / ("kova_files_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string file(const std::string& name, const std::string& text = "") const {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. An empty text still creates the file, with length 0.
        std::ofstream(path / name, std::ios::binary) << text;
        return (path / name).string();
    }
};

std::string apl(std::string text) {
    // The cast to uint8_t keeps bytes above 127 from turning negative before the conversion. It
    // works byte by byte, so multi-byte UTF-8 text must not be passed in.
    for (char& c : text) c = char(AnsiToApl(uint8_t(c)));
    return text;
}

// Sets an environment variable for the life of the object.
struct Environment {
    // A copy, because the destructor needs the name after the constructor's argument may be gone.
    std::string name;
    Environment(const char* n, const char* value) : name(n) { ::setenv(n, value, 1); }
    ~Environment() { ::unsetenv(name.c_str()); }
};

TEST(Paths, InstallationAndPreferenceFolders) {
    {
        // One folder is given with a trailing slash and the other without; both must join with
        // exactly one.
        Environment install("KOVA_PATH", "/srv/kova/");
        Environment prefs("KOVA_PREFSPATH", "/home/me/prefs");
        EXPECT_EQ(MakeInstallPath("help", "aplhelp.afl"), "/srv/kova/help/aplhelp.afl");
        EXPECT_EQ(MakeInstallPath("ws"), "/srv/kova/ws/");
        EXPECT_EQ(MakePrefsPath("preferences"), "/home/me/prefs/preferences");
    }
    // The block above has ended and unset both variables, so the defaults apply from here:
    // /opt/kova, and a kova folder under XDG_CONFIG_HOME.
    TempFolder empty;
    Environment config("XDG_CONFIG_HOME", empty.path.c_str());
    EXPECT_EQ(MakeInstallPath("help", "aplhelp.afl"), "/opt/kova/help/aplhelp.afl");
    EXPECT_EQ(MakePrefsPath("preferences"), empty.path.string() + "/kova/preferences");
}

TEST(Paths, ProgramDocumentsAndTemporaryNames) {
    EXPECT_EQ(GetProgramFileName(), "kova_frontend_app_tests");
    EXPECT_TRUE(GetProgramFolder().ends_with("/"));
    std::optional<std::string> documents = GetMyDocumentsFolder("sub");
    ASSERT_TRUE(documents);
    EXPECT_TRUE(documents->ends_with("/sub"));
    EXPECT_NE(MakeTempFileName(), MakeTempFileName());
    LocalTimeStamp stamp = GetLocalTimeStamp();
    // A day has 24 * 60 * 60 * 1000 = 86400000 milliseconds, so the time must stay below that.
    EXPECT_LT(stamp.time, 86400000u);
    EXPECT_GE(stamp.date % 100, 26u);
    EXPECT_FALSE(FormatLocalDate().empty());
    EXPECT_EQ(GetProgramVersion().words[3], 80386);
}

TEST(WholeFiles, ReadAndWrite) {
    TempFolder folder;
    std::string name = (folder.path / "data").string();
    // The zero byte and the newline show that neither ends nor alters the data. The array has no
    // terminator, hence the explicit sizes.
    const char data[] = {'a', 0, 'b', '\n'};
    EXPECT_EQ(WriteWholeFile(name, data, sizeof data), sizeof data);
    std::optional<std::string> read = ReadWholeFile(name);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, std::string(data, sizeof data));
    EXPECT_FALSE(ReadWholeFile(""));
    EXPECT_FALSE(ReadWholeFile(name + ".missing"));
    EXPECT_TRUE(IsFileReadable(name));
    EXPECT_FALSE(IsFileReadable(name + ".missing"));
    // The parent folder does not exist and is not created, so nothing is written and the count is
    // 0.
    EXPECT_EQ(WriteWholeFile((folder.path / "no" / "such").string(), data, 1), 0u);
}

// A name after the tilde that begins the base file's own name means the base file itself, as PROJ
// does for PROJECT.aws. Other names replace the last part of the base path, and a base without a
// folder leaves just the name. Case counts, so proj is a different file, and a bare tilde gives
// only the folder.
TEST(ClientFileNames, TildeNamesResolveAgainstTheWorkspace) {
    struct Case {
        const char* name;
        const char* base;
        const char* resolved;
        bool same_file;
    } cases[] = {
        {"~PROJ", "/work/PROJECT.aws", "/work/PROJECT.aws", true},
        {"~PROJECT.aws", "/work/PROJECT.aws", "/work/PROJECT.aws", true},
        {"~OTHER", "/work/PROJECT.aws", "/work/OTHER", false},
        {"~proj", "/work/PROJECT.aws", "/work/proj", false},
        {"~", "/work/PROJECT.aws", "/work/", false},
        {"~X", "Y.aws", "X", false},
        {"plain/name.aws", "/work/PROJECT.aws", "plain/name.aws", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves the flag unset
        // fails the case.
        bool same = !c.same_file;
        EXPECT_EQ(ResolveClientFileName(c.name, c.base, same), c.resolved) << c.name;
        EXPECT_EQ(same, c.same_file) << c.name;
    }
}

TEST(ClientFileNames, DeleteReportsMissingFiles) {
    TempFolder folder;
    std::string name = folder.file("gone.aws", "x");
    EXPECT_EQ(DeleteWorkspaceFile(name), 0);
    // The first call has removed the file, so the same name now reports 1. A folder gives 3
    // instead.
    EXPECT_EQ(DeleteWorkspaceFile(name), 1);
    EXPECT_EQ(DeleteWorkspaceFile(folder.path.string()), 3);
}

TEST(WorkspaceListing, NamesWithoutTheExtension) {
    TempFolder folder;
    for (const char* name : {"alpha.aws", "Beta.aws", "x.aws", "notes.txt"}) folder.file(name);
    ASSERT_EQ(BeginWorkspaceList(folder.path.string()), 0);
    std::set<std::string> names;
    // An empty name marks the end of the listing. The set makes the check independent of the order
    // in which the file system returns entries.
    for (std::string name; !(name = NextWorkspaceListEntry(0)).empty();) names.insert(name);
    EndWorkspaceList();
    EXPECT_EQ(names, (std::set<std::string>{"alpha", "Beta", "x"}));

    ASSERT_EQ(BeginWorkspaceList(folder.path.string()), 0);
    // A non-zero argument keeps only names starting with that character. Case counts: 'A' below
    // does not find alpha.
    EXPECT_EQ(NextWorkspaceListEntry('B'), "Beta");
    EXPECT_EQ(NextWorkspaceListEntry('B'), "");
    ASSERT_EQ(BeginWorkspaceList(folder.path.string()), 0);
    EXPECT_EQ(NextWorkspaceListEntry('A'), "");
    EndWorkspaceList();

    TempFolder empty;
    // A folder without workspaces and a folder that does not exist give different codes, 1 and 3.
    EXPECT_EQ(BeginWorkspaceList(empty.path.string()), 1);
    EXPECT_EQ(BeginWorkspaceList((empty.path / "missing").string()), 3);
}

struct Matrix {
    uint32_t total, type, rows, columns;
    std::set<std::string> row_texts;
};

// Reads total, type, rows and columns at offsets 4, 8, 12 and 16, then the characters row after
// row from offset 20. With 5 columns, row 0 starts at 20 and row 1 at 25. Copying the numbers
// avoids any demand on the record's alignment.
Matrix read_matrix(const uint8_t* record) {
    Matrix m;
    std::memcpy(&m.total, record + 4, 4);
    std::memcpy(&m.type, record + 8, 4);
    std::memcpy(&m.rows, record + 12, 4);
    std::memcpy(&m.columns, record + 16, 4);
    for (uint32_t r = 0; r < m.rows; ++r)
        m.row_texts.insert(std::string(reinterpret_cast<const char*>(record) + 20 + r * m.columns, m.columns));
    return m;
}

TEST(FolderMatrix, ComponentFilesOrEveryEntry) {
    TempFolder folder;
    for (const char* name : {"abcde.aqf", "x.aqf", "notes.txt"}) folder.file(name);
    std::vector<uint8_t> area(4096);
    // With true, only .aqf files are listed and their extension is cut. Shorter names are padded
    // with blanks to the longest, so x becomes five characters wide.
    ASSERT_EQ(ListFolderAsMatrix(folder.path.string(), true, area.data(), area.size()), 0);
    Matrix m = read_matrix(area.data());
    EXPECT_EQ(m.type, 0x8000bu);
    EXPECT_EQ(m.rows, 2u);
    EXPECT_EQ(m.columns, 5u);
    // The 20 bytes ahead of the text and 2 * 5 characters make 30; the total is the next multiple
    // of four.
    EXPECT_EQ(m.total, 32u);
    EXPECT_EQ(m.row_texts, (std::set<std::string>{apl("abcde"), apl("x    ")}));

    // Every entry, the folder itself and its parent too, in the order the
    // file system gives them.
    ASSERT_EQ(ListFolderAsMatrix(folder.path.string(), false, area.data(), area.size()), 0);
    m = read_matrix(area.data());
    EXPECT_EQ(m.rows, 5u);
    EXPECT_EQ(m.columns, 9u);
    EXPECT_EQ(m.row_texts, (std::set<std::string>{apl(".        "), apl("..       "), apl("abcde.aqf"),
                                                  apl("notes.txt"), apl("x.aqf    ")}));
    std::vector<std::string> listed;
    // directory_iterator skips the folder itself and its parent, so this list holds just the three
    // files.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path))
        listed.push_back(entry.path().filename().string());
    size_t at = 0;
    for (uint32_t r = 0; r < m.rows; ++r) {
        std::string row(reinterpret_cast<const char*>(area.data()) + 20 + r * 9, 9);
        // Moves on only when a row begins with the next expected name; the rows for . and .. are
        // passed over. All names are matched only if they come in the same relative order.
        if (at < listed.size() && row.starts_with(apl(listed[at]))) ++at;
    }
    EXPECT_EQ(at, listed.size()) << "the rows keep the file system's order";

    TempFolder empty;
    // Finding no component files is a success with a 0 by 0 matrix, not an error.
    ASSERT_EQ(ListFolderAsMatrix(empty.path.string(), true, area.data(), area.size()), 0);
    m = read_matrix(area.data());
    EXPECT_EQ(m.rows, 0u);
    EXPECT_EQ(m.columns, 0u);
    ASSERT_EQ(ListFolderAsMatrix(empty.path.string(), false, area.data(), area.size()), 0);
    EXPECT_EQ(read_matrix(area.data()).row_texts, (std::set<std::string>{apl(". "), apl("..")}));

    // Five rows of nine characters after 20 bytes need at least 65 bytes, one more than the area
    // offers.
    EXPECT_EQ(ListFolderAsMatrix(folder.path.string(), false, area.data(), 64), 4);
    EXPECT_EQ(ListFolderAsMatrix((empty.path / "missing").string(), true, area.data(), area.size()), 68);
}

TEST(NativeFiles, OpenCreateAndResize) {
    TempFolder folder;
    std::string missing = (folder.path / "missing").string();
    // A failed open must not create the file as a side effect.
    EXPECT_EQ(HostFileOpen(missing, 2), -1);
    EXPECT_FALSE(fs::exists(missing));

    std::string name = folder.file("data", "0123456789");
    // Creating over an existing file empties it, so its ten bytes are gone.
    int handle = HostFileCreate(name, 0600);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(fs::file_size(name), 0u);
    ASSERT_EQ(HostFileWrite(handle, "0123456789", 10), 10);
    int32_t high = 0;
    EXPECT_EQ(HostFileSeek(handle, high, 8, 0), 8);
    // The position was 8, past the new end, so shrinking to 4 pulls it back to 4. Growing the file
    // later leaves the position at 2.
    EXPECT_EQ(HostFileResize(handle, 10, 4), 0);
    EXPECT_EQ(fs::file_size(name), 4u);
    EXPECT_EQ(HostFileSeek(handle, high, 0, 1), 4);
    EXPECT_EQ(HostFileSeek(handle, high, 2, 0), 2);
    EXPECT_EQ(HostFileResize(handle, 4, 3000), 0);
    EXPECT_EQ(fs::file_size(name), 3000u);
    EXPECT_EQ(HostFileSeek(handle, high, 0, 1), 2);
    char tail[4] = {1, 1, 1, 1};
    // high and the low word form one signed 64-bit offset: -1 with uint32_t(-4) is -4. Counted
    // from the end, 3000 - 4 = 2996.
    high = -1;
    EXPECT_EQ(HostFileSeek(handle, high, uint32_t(-4), 2), 2996);
    EXPECT_EQ(HostFileRead(handle, tail, 4), 4);
    // The grown part reads as zeros; tail was filled with ones so that untouched bytes would show.
    EXPECT_EQ(std::string(tail, 4), std::string(4, '\0'));
    EXPECT_EQ(HostFileClose(handle), 0);
    EXPECT_EQ(HostFileClose(handle), -1);
    EXPECT_EQ(HostFileRename(name, name + ".new"), 0);
    EXPECT_EQ(HostFileDelete(name + ".new"), 0);
    EXPECT_EQ(HostFileDelete(name + ".new"), -1);

    char area[8];
    // Start values other than 0 prove that the call writes both.
    int32_t one = 9, two = 9;
    EXPECT_EQ(HostFileNames(area, sizeof area, one, two), 0);
    EXPECT_EQ(one + two, 0);
    EXPECT_EQ(area[0] | area[1], 0);
    EXPECT_EQ(HostFileNames(area, 2, one, two), 4);
}

TEST(NativeFiles, RegionLocks) {
    TempFolder folder;
    std::string name = folder.file("locked", "0123456789");
    int holder = HostFileOpen(name, 2);
    // Both handles belong to this process, so locks must be told apart by handle and not by
    // process.
    int other = HostFileOpen(name, 2);
    std::string message;
    auto never = [] { return false; };
    // The numbers after the mode are length, then offset: this holds bytes 0 to 3. Byte 2
    // therefore collides, while byte 6 is free.
    ASSERT_EQ(HostFileLock(holder, 2, 4, 0, 0, never, message), 0);
    EXPECT_EQ(HostFileLock(other, 2, 1, 2, 0, never, message), 68);
    EXPECT_EQ(message, "File segment locked by another user");
    EXPECT_EQ(HostFileLock(other, 1, 1, 6, 0, never, message), 0);
    EXPECT_EQ(HostFileLock(other, 2, -1, 3, 150, never, message), 68);
    int tries = 0;
    // With -1 the wait has no time limit and ends through the callback, whose second call returns
    // true and gives 120.
    EXPECT_EQ(HostFileLock(other, 2, 1, 0, -1, [&] { return ++tries == 2; }, message), 120);
    // Mode 0 releases the region, after which the other handle can take byte 0.
    EXPECT_EQ(HostFileLock(holder, 0, 4, 0, 0, never, message), 0);
    EXPECT_EQ(HostFileLock(other, 2, 1, 0, 0, never, message), 0);
    HostFileClose(holder);
    HostFileClose(other);
}

// Commands arrive from the engine in the APL character code.
TEST(HostCommands, OutputLimitsAndEndings) {
    auto never = [] { return false; };
    char buffer[64];
    // Line feeds and the last carriage return are dropped, which leaves a, a carriage return and
    // b.
    EXPECT_EQ(RunHostCommand(apl("printf 'a\\r\\nb\\r\\n'"), buffer, sizeof buffer, 5, never), 3);
    EXPECT_EQ(std::string(buffer, 3), apl("a\rb"));
    // The leading Y is not part of the command that runs.
    EXPECT_EQ(RunHostCommand("Y" + apl("printf hi"), buffer, sizeof buffer, 5, never), 2);
    EXPECT_EQ(std::string(buffer, 2), apl("hi"));
    EXPECT_EQ(RunHostCommand(apl("printf abc"), buffer, 4, 5, never), 3);
    // Output must stay shorter than the buffer: three characters fit in 4, four give -4.
    EXPECT_EQ(RunHostCommand(apl("printf abcd"), buffer, 4, 5, never), -4);
    // Six is out plus err without their line feeds, so standard error is collected too.
    EXPECT_EQ(RunHostCommand(apl("echo out; echo err >&2"), buffer, sizeof buffer, 5, never), 6);

    auto start = std::chrono::steady_clock::now();
    // The limit of 0 returns the output so far without waiting for the sleep; the next call is
    // ended by its callback. Either sleep alone would exceed the ten seconds allowed for both.
    EXPECT_EQ(RunHostCommand(apl("printf early; sleep 20"), buffer, sizeof buffer, 0, never), 5);
    EXPECT_EQ(RunHostCommand(apl("sleep 20"), buffer, sizeof buffer, 20, [] { return true; }), -120);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The texts go to the engine as Unicode (UTF-8), as every text of the
// link, never through the APL font's table.
TEST(FileErrors, TextsOfErrorNumbers) {
    // Number 0 gets a wording of its own, while the others give the system's texts.
    const std::pair<int, const char*> cases[] = {
        {0, "No error message available"},
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {EISDIR, "Is a directory"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(GetFileErrorText(number), text) << number;
}

}  // namespace
