// A file a test writes into the temporary folder, for a later step to read
// or for a person to look at: removed when it goes out of scope, unless the
// test has failed, when it is kept and its path printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

class ScratchFile {
public:
    explicit ScratchFile(const std::string& name) : path(::testing::TempDir() + name) {}
    ~ScratchFile() {
        if (::testing::Test::HasFailure())
            std::printf("kept %s\n", path.c_str());
        else
            std::remove(path.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string path;
};
