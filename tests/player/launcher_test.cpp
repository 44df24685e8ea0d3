// The launcher of packaged applications: which files it refuses and with
// what message, where it looks for the runtime libraries, the question it
// asks for a missing one, the order in which it frees them; and a workspace
// packaged by the engine behind the real launcher, started as a program.
// Message boxes are real Qt message boxes, caught by the launcher's hook.
#include "player/launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/char_tables.h"
#include "common/packaged_workspace.h"
#include "engine/core/immediate.h"
#include "engine/core/tokeniser.h"
#include "engine/workspace/packaging.h"
#include "workspace_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// Each subfolder is one installation or set of libraries for a test; its name is appended with a
// slash, so "installed" becomes FIXTURES/installed.
const std::string FIXTURES = KOVA_PLAYER_FIXTURES;

// A copy of the checked properties, taken while the hook has the box, so that no test needs the
// box itself after the launcher has returned.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};
// Shared with the tests at file level because catch_box is given nothing but the box. The list
// only grows: whoever launches more than once in a test must clear it between launches, or
// expect_one_box counts the earlier boxes too.
std::vector<ShownBox> shown_boxes;
QMessageBox::StandardButton answer = QMessageBox::Ok;

// Stands in for the user: it notes the box without opening it and returns `answer` as the button
// pressed, so no launch waits for a click.
QMessageBox::StandardButton catch_box(QMessageBox& box) {
    shown_boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons()});
    return answer;
}

}  // namespace

// Receives the addresses the launcher asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // Qt finds this slot by its name at run time, so the name must stay the same as the string
    // given to setUrlHandler.
    void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

public:
    Lines opened;
};

namespace {

Bytes file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held but leaves an existing file's mode alone. The stream is a temporary,
// closed at the end of the statement, so the file is complete when a launch follows.
void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes packaged_bytes() {
    Bytes bytes = {'s', 't', 'u', 'b'};
    uint8_t trailer[PACKAGE_TRAILER_BYTES];
    // The trailer names a workspace of 100 KB whose image starts at offset 4, right behind the
    // four stub bytes, and is 0 bytes long.
    encode_packaged_trailer({100, 4, 0}, trailer);
    bytes.insert(bytes.end(), trailer, trailer + PACKAGE_TRAILER_BYTES);
    return bytes;
}

// Keeps an environment variable as it was for the life of a test.
class KeptVariable {
public:
    explicit KeptVariable(const char* name) : name_(name) {
        // The value is copied because a later setenv may invalidate the pointer from getenv. An
        // empty optional means the variable was not set, which differs from being set to an empty
        // string.
        if (const char* v = std::getenv(name)) value_ = v;
    }
    ~KeptVariable() {
        if (value_) ::setenv(name_, value_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> value_;
};

// Runs the launcher inside the test's own process, so the environment, the box hook and the loaded
// libraries are the process's own, and each test has to start from a known state of them.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kova-player-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        record = folder / "record";
        ::setenv("KOVA_TEST_PLAYER_RECORD", record.c_str(), 1);
        ::unsetenv("KOVA_PATH");
        shown_boxes.clear();
        answer = QMessageBox::Ok;
        set_message_box_hook(catch_box);
        program = folder / "app";
        write_file(program, packaged_bytes());
    }
    void TearDown() override {
        set_message_box_hook(nullptr);
        fs::remove_all(folder);
    }

    static void install_in(const std::string& fixture) {
        ::setenv("KOVA_PATH", (FIXTURES + "/" + fixture).c_str(), 1);
    }

    Lines recorded() const {
        Lines lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static void expect_one_box(const QString& caption, const QString& text, QMessageBox::StandardButtons buttons) {
        // The assertion leaves this function before shown_boxes[0] is touched when there is no
        // box; the calling test still goes on.
        ASSERT_EQ(shown_boxes.size(), 1u);
        EXPECT_EQ(shown_boxes[0].caption, caption);
        EXPECT_EQ(shown_boxes[0].text, text);
        EXPECT_EQ(shown_boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(shown_boxes[0].buttons, buttons);
    }

    // Built with the fixture object, before SetUp changes the variables, and destroyed after
    // TearDown, so both get back the values they had before the test.
    KeptVariable kept_path{"KOVA_PATH"};
    KeptVariable kept_record{"KOVA_TEST_PLAYER_RECORD"};
    fs::path folder, record, program;
};

QString missing_question(const char* library) {
    return QString("You need a library (") + library +
           ") from Tarnwick Ltd to run this application.\nYou can download it from " + RUNTIME_DOWNLOAD_PAGE +
           "\n\nDo you want to go to the website and download it now?";
}

TEST_F(LauncherTest, RefusedFilesSayWhy) {
    const QString not_packaged = "Cannot run application: Kova Workspace not packaged!";
    // A good packaged file with one 0 byte added: the magic is still in it but no longer its last
    // four bytes, and that must be enough to refuse it.
    Bytes magic_first = packaged_bytes();
    magic_first.push_back(0);
    struct Case {
        const char* what;
        std::optional<Bytes> contents;  // none: no file at all
        QString message;
    } cases[] = {
        {"an empty file", Bytes{}, not_packaged},
        {"a file shorter than the magic", Bytes{0x95, 0xAD, 0xDE}, not_packaged},
        {"other last bytes", Bytes{1, 2, 3, 4, 5, 6}, not_packaged},
        {"the magic big-endian", Bytes{0, 0xDE, 0xAD, 0x95, 0x98}, not_packaged},
        {"the magic followed by a byte", magic_first, not_packaged},
        {"a file that cannot be opened", std::nullopt, "Cannot run application: Cannot read program data"},
    };
    // A complete installation, so that a refusal can only come from the file, and a launch that
    // wrongly went on would leave lines in the record.
    install_in("installed");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown_boxes.clear();
        // Removed in every round, so that the case without contents really finds no file instead
        // of the one from the case before.
        fs::remove(program);
        if (c.contents) write_file(program, *c.contents);
        EXPECT_EQ(launch_packaged_file(program.string()), 1);
        expect_one_box("Kova Player Error", c.message, QMessageBox::Ok);
    }
    shown_boxes.clear();
    EXPECT_EQ(launch_packaged_file(""), 1);
    expect_one_box("Kova Player Error", "Cannot run application: Failed to get program name", QMessageBox::Ok);
    EXPECT_TRUE(recorded().empty()) << "no library was loaded";
}

TEST_F(LauncherTest, TheMagicAloneStartsTheRuntimeThenFreesSupportFirst) {
    // The last four of these seven bytes are the magic, lowest byte first. The 7s before them are
    // no sensible trailer, yet the launcher has to start the runtime all the same.
    write_file(program, {7, 7, 7, 0x98, 0x95, 0xAD, 0xDE});
    for (const char* trailing : {"", "/"}) {
        SCOPED_TRACE(trailing);
        fs::remove(record);
        ::setenv("KOVA_PATH", (FIXTURES + "/installed" + trailing).c_str(), 1);
        EXPECT_EQ(launch_packaged_file(program.string()), 0);
        EXPECT_TRUE(shown_boxes.empty());
        // The lines are read as soon as the launcher returns, so they show that it unloads the
        // libraries itself and does not leave that to the end of the process.
        EXPECT_EQ(recorded(), (Lines{"support start", "support freed", "runtime freed"}));
    }
}

TEST_F(LauncherTest, AMissingSupportLibraryAsksToDownloadIt) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // The null entry has to come first: it relies on KOVA_PATH being unset by SetUp, and the
    // second round sets it for the rest of the test. The cast gives both entries one type, which
    // the list needs.
    for (const char* install : {static_cast<const char*>(nullptr), "nothing_here"}) {
        SCOPED_TRACE(install ? install : "no installation setting");
        if (install) install_in(install);
        for (QMessageBox::StandardButton choice : {QMessageBox::Cancel, QMessageBox::Ok}) {
            shown_boxes.clear();
            catcher.opened.clear();
            answer = choice;
            // The launch fails whichever button is chosen; agreeing to the download only opens the
            // page and does not try the library again.
            EXPECT_EQ(launch_packaged_file(program.string()), 1);
            expect_one_box("Missing application component", missing_question("libKovaSupport4.so"),
                           QMessageBox::Ok | QMessageBox::Cancel);
            EXPECT_EQ(catcher.opened, choice == QMessageBox::Ok ? Lines{RUNTIME_DOWNLOAD_PAGE} : Lines{});
        }
    }
    // The catcher is a local object, so Qt must forget it before the test ends and it is
    // destroyed.
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_TRUE(recorded().empty());
}

TEST_F(LauncherTest, AMissingRuntimeLibraryAsksAndStartsNothing) {
    install_in("support_alone");
    answer = QMessageBox::Cancel;
    EXPECT_EQ(launch_packaged_file(program.string()), 1);
    expect_one_box("Missing application component", missing_question("libkovarun4.so"),
                   QMessageBox::Ok | QMessageBox::Cancel);
    // The support library was already loaded when the runtime library proved missing: it is freed
    // again, and no "support start" line appears.
    EXPECT_EQ(recorded(), (Lines{"support freed"}));
}

TEST_F(LauncherTest, ASupportLibraryWithoutTheEntryPointIsFreedSilently) {
    install_in("no_start");
    EXPECT_EQ(launch_packaged_file(program.string()), 1);
    EXPECT_TRUE(shown_boxes.empty());
    // Both libraries were loaded before the entry point was looked up, so both are freed, in the
    // same order as after a normal run.
    EXPECT_EQ(recorded(), (Lines{"support freed", "runtime freed"}));
}

TEST_F(LauncherTest, InstallationFolderPaths) {
    // SetUp has unset KOVA_PATH, and without it there is no path at all, not even a relative one.
    EXPECT_EQ(install_subfolder_path("bin", ""), std::nullopt);
    struct Case {
        const char* setting;
        const char* file;
        const char* path;
    } cases[] = {
        {"/opt/app", "", "/opt/app/bin/"},
        {"/opt/app/", "", "/opt/app/bin/"},
        {"/opt/app", "libkovarun4.so", "/opt/app/bin/libkovarun4.so"},
    };
    // Exactly one slash joins the parts whether or not the setting ends in one, and an empty file
    // name gives the folder with its closing slash.
    for (const Case& c : cases) {
        ::setenv("KOVA_PATH", c.setting, 1);
        EXPECT_EQ(install_subfolder_path("bin", c.file), std::optional<std::string>(c.path)) << c.setting;
    }
}

// A workspace packaged by the engine behind the real launcher as its stub,
// run as a program that finds the runtime libraries by their plain names.
class PackagedProgramTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        char pattern[] = "/tmp/kova-packaged-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs::create_directories(folder / "install" / PACKAGE_STUB_FOLDER);
        // The packager takes its stub from the installation folder, so the real launcher is put
        // there under the stub's name before any test packages a workspace.
        fs::copy_file(KOVA_PLAYER_PROGRAM, folder / "install" / PACKAGE_STUB_FOLDER / PACKAGE_STUB_NAME);
        ::setenv("KOVA_PATH", (folder / "install").c_str(), 1);
    }
    void TearDown() override {
        fs::remove_all(folder);
        WorkspaceTest::TearDown();
    }

    // Runs the packaged program `app` in the test's folder with only the
    // settings given (the runtime libraries of the fixture folder
    // `libraries`), its input empty and its output into `out`; its exit
    // status, or -1 when it did not exit.
    int run_program(const fs::path& app, const std::string& libraries, std::vector<std::string> settings,
                    const fs::path& out) {
        settings.push_back("LD_LIBRARY_PATH=" + FIXTURES + "/" + libraries);
        settings.push_back("QT_QPA_PLATFORM=offscreen");
        // The pointers lead into the strings of `settings`, so they are collected only after the
        // last push_back, which could move the strings.
        std::vector<char*> envp;
        for (std::string& setting : settings) envp.push_back(setting.data());
        envp.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            int in = ::open("/dev/null", O_RDONLY);
            int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The child leaves with _exit so that it neither flushes buffers copied from the test
            // process nor runs its exit handlers. Status 126 means the preparation failed, 127
            // that the program could not be started.
            if (in < 0 || to < 0 || ::dup2(in, 0) < 0 || ::dup2(to, 1) < 0) _exit(126);
            if (::chdir(folder.c_str()) != 0) _exit(126);
            char* const argv[] = {const_cast<char*>(app.c_str()), nullptr};
            ::execve(app.c_str(), argv, envp.data());
            _exit(127);
        }
        int status = 0;
        // A program ended by a signal has no exit status and gives -1, which no expected status
        // can match.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    KeptVariable kept_path{"KOVA_PATH"};
    fs::path folder;
};

TEST_F(PackagedProgramTest, StartsTheRuntimeFromItsOwnFile) {
    fs::path app = folder / "app";
    ASSERT_EQ(package_workspace_as_application(app.string(), ws), 0);
    ASSERT_EQ(check_packaged_file(app.string()), PackageCheck::PACKAGED);

    fs::path record = folder / "record";
    EXPECT_EQ(run_program(app, "installed/bin", {"KOVA_TEST_PLAYER_RECORD=" + record.string()}, folder / "out"), 0);
    Lines lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (Lines{"support start", "support freed", "runtime freed"}));
}

// The same program with the engine as its support library: the engine
// runs in packaged mode, finds the workspace in the file it runs from,
// whatever that file is named, and runs its latent expression.
TEST_F(PackagedProgramTest, RunsItsWorkspaceInTheEngineFromItsOwnFile) {
    // F holds the text 'PACKAGED ' joined to the formatted sum 5, and the latent expression names
    // F, so starting the workspace prints "PACKAGED 5".
    for (const char* line : {"F←'PACKAGED ',⍕2+3", "⎕LX←'F'"}) {
        std::vector<uint8_t> apl = utf8_to_apl(line);
        ASSERT_EQ(tokenise_line(apl.data(), apl.size(), ws), TOKENISE_READY) << line;
        // Cleared first, so that the check after the run sees only an error of this line.
        ws->error_code = 0;
        run_line_record(ws);
        ASSERT_EQ(ws->error_code, 0u) << line;
    }
    fs::path app = folder / "my app";
    ASSERT_EQ(package_workspace_as_application(app.string(), ws), 0);

    fs::path out = folder / "out";
    // Both folders point into the test's own, so that the preferences of whoever runs the tests
    // cannot change the output.
    EXPECT_EQ(run_program(app, "engine/bin", {"HOME=" + folder.string(), "XDG_CONFIG_HOME=" + folder.string()}, out),
              0);
    std::ifstream in(out);
    std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // After the latent expression's line come the six blanks of one prompt; the input is empty, so
    // the session ends there with a newline.
    EXPECT_EQ(shown, "PACKAGED 5\n      \n") << "the start-up load is silent";

    // The packaged image ends in the check a save writes: a byte changed
    // in it is refused as in a saved workspace, and an image packaged
    // before there was a check (the check cut out, the trailer's length
    // without it) runs as it always did.
    const Bytes packaged = file_bytes(app);
    PackagedWorkspaceTrailer trailer;
    ASSERT_TRUE(decode_packaged_trailer(packaged.data() + packaged.size() - PACKAGE_TRAILER_BYTES, trailer));
    const size_t image_end = size_t(trailer.image_offset) + trailer.image_length;
    constexpr size_t CHECK_BYTES = 16;
    Bytes damaged = packaged;
    // Flips one bit in the middle of the image, away from the check at its end and from the
    // trailer, so the file still counts as packaged and only the checksum can tell.
    damaged[trailer.image_offset + trailer.image_length / 2] ^= 0x04;
    // Keeps the stub and the image without its last 16 bytes. With an offset of 4 and a length of
    // 100 the image ends at 104: 88 bytes stay, and the new trailer must say 84, since 4 + 84 =
    // 88.
    Bytes unchecked(packaged.begin(), packaged.begin() + std::ptrdiff_t(image_end - CHECK_BYTES));
    uint8_t shorter[PACKAGE_TRAILER_BYTES];
    encode_packaged_trailer({trailer.workspace_kb, trailer.image_offset, uint32_t(trailer.image_length - CHECK_BYTES)},
                            shorter);
    unchecked.insert(unchecked.end(), shorter, shorter + sizeof shorter);
    struct Case {
        const char* what;
        Bytes program;
        std::string shown;
    } cases[] = {
        {"a changed byte", damaged, "WS DAMAGED: the image does not match its checksum\n      \n"},
        {"no check", unchecked, "PACKAGED 5\n      \n"},
    };
    for (const Case& c : cases) {
        write_file(app, c.program);
        fs::permissions(app, fs::perms::owner_all);
        // The damaged program also exits with 0, because the session reports the damage and then
        // prompts as usual; only the output tells the cases apart.
        EXPECT_EQ(
            run_program(app, "engine/bin", {"HOME=" + folder.string(), "XDG_CONFIG_HOME=" + folder.string()}, out), 0)
            << c.what;
        std::ifstream again(out);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), c.shown)
            << c.what;
    }
}

}  // namespace

// The boxes are never shown, so no display is needed, also when the tests
// are only listed.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Has to exist before any QMessageBox is made, and after the platform is set, since Qt reads
    // that setting here.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "launcher_test.moc"
