// Linked into every test program: before anything reads a preference, the
// program gets a preference folder of its own (XDG_CONFIG_HOME, a fresh
// temporary folder removed at exit), which the engines and front ends it
// starts inherit.  A user's own ~/.config/kova (a log-on secret, say) then
// never changes what a test sees.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TestConfigHome {
    std::string folder;

    TestConfigHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kova-test-config-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~TestConfigHome() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const TestConfigHome test_config_home;

}  // namespace
