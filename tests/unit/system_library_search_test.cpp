// Plain library names sought where the system's loader seeks them: every
// folder of the loader's path that is not absolute is left out, so that a
// library in the current folder is never found, whatever the path says.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/plugin_library.h"

namespace fs = std::filesystem;

namespace {

const fs::path FIXTURE_LIBRARY = fs::path(KOVA_TEST_FIXTURE_LIBRARY_DIR) / "libkovanative.so";

// A folder of the test's own holding a copy of the fixture library under a
// name no other folder holds, made current for the test; the loader's path
// as it was is put back at the end.
class SystemLibrarySearch : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kova_system_search_" + std::to_string(::getpid()));
        fs::create_directories(folder / "sub");
        fs::copy_file(FIXTURE_LIBRARY, folder / LIBRARY, fs::copy_options::overwrite_existing);
        fs::copy_file(FIXTURE_LIBRARY, folder / "sub" / LIBRARY, fs::copy_options::overwrite_existing);
        old_folder = fs::current_path();
        fs::current_path(folder);
        if (const char* path = std::getenv("LD_LIBRARY_PATH")) old_path = path;
    }
    void TearDown() override {
        if (old_path) ::setenv("LD_LIBRARY_PATH", old_path->c_str(), 1);
        else ::unsetenv("LD_LIBRARY_PATH");
        fs::current_path(old_folder);
        fs::remove_all(folder);
    }
    static constexpr const char* LIBRARY = "libkovacwdonly.so";
    fs::path folder, old_folder;
    std::optional<std::string> old_path;
};

TEST_F(SystemLibrarySearch, TheCurrentFolderIsNeverSearched) {
    for (const char* path : {"", ":", ".", "./", "sub", ":/nonexistent", "/nonexistent::sub;."}) {
        ::setenv("LD_LIBRARY_PATH", path, 1);
        for (const std::string& f : system_library_folders()) EXPECT_EQ(f.front(), '/') << path << ": " << f;
        void* library = load_system_library(LIBRARY);
        EXPECT_EQ(library, nullptr) << path;
        free_library(library);
    }
}

TEST_F(SystemLibrarySearch, AbsoluteFoldersOfTheLoadersPathAreSearchedFirst) {
    ::setenv("LD_LIBRARY_PATH", (".:" + (folder / "sub").string()).c_str(), 1);
    std::vector<std::string> folders = system_library_folders();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), (folder / "sub").string());
    void* library = load_system_library(LIBRARY);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(find_library_entry(library, "Answer"), nullptr);
    free_library(library);
}

TEST_F(SystemLibrarySearch, SystemLibrariesAreFoundByTheirPlainNames) {
    ::unsetenv("LD_LIBRARY_PATH");
    for (const char* name : {"libm.so.6", "libc.so.6"}) {
        void* library = load_system_library(name);
        EXPECT_NE(library, nullptr) << name;
        free_library(library);
    }
    // A name with a folder part is not a plain name.
    EXPECT_EQ(load_system_library("./" + std::string(LIBRARY)), nullptr);
    EXPECT_EQ(load_system_library(folder / LIBRARY), nullptr);
}

}  // namespace
