// Linked into every test program: before anything reads a preference, the
// program gets a preference folder of its own (XDG_CONFIG_HOME, a fresh
// temporary folder removed at exit), which the engines and front ends it
// starts inherit.  A user's own ~/.config/kova (a log-on secret, say) then
// never changes what a test sees.  The user's data folder (XDG_DATA_HOME),
// where the default workspace library and the files a session names
// without a folder go, and the runtime folder that Qt and the sound client
// make in the temporary folder when none is set go in it too, so that a
// test program neither writes into the user's own files nor leaves
// anything behind.
#include "tests/test_config_home.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Set to the folder for the programs a test starts: a test program started
// by another test (or by a test script) takes that folder instead of making
// one of its own, which it could not remove when it is killed.
constexpr const char* SHARED_FOLDER_VARIABLE = "KOVA_TEST_CONFIG_HOME";

struct TestConfigHome {
    std::string folder;  // empty when the folder is another program's

    TestConfigHome() {
        if (const char* shared = std::getenv(SHARED_FOLDER_VARIABLE)) {
            ::setenv("XDG_CONFIG_HOME", shared, 1);
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "kova-test-config-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        ::setenv(SHARED_FOLDER_VARIABLE, folder.c_str(), 1);
        std::string data = folder + "/data";
        if (::mkdir(data.c_str(), 0700) == 0) ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        if (!std::getenv("XDG_RUNTIME_DIR")) {
            std::string runtime = folder + "/runtime";
            if (::mkdir(runtime.c_str(), 0700) == 0) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
    }
    ~TestConfigHome() { remove(); }
    void remove() const {
        if (folder.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const TestConfigHome test_config_home;

}  // namespace

void remove_test_config_home() { test_config_home.remove(); }
