// Packaging a workspace as a program: the installation's launcher stub
// copied to the target file, the workspace image appended behind it and the
// 32-byte trailer (common/packaged_workspace.h) that tells the launcher
// where the image lies; the image's offset is the stub's size.
//
// Invariants:
// - The image is the one a workspace save writes (the record up to the
//   heap top, then the operand-stack area), written from its place: the
//   workspace is unchanged by packaging.
// - A packaging that fails leaves no target file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/packaged_workspace.h"
#include "engine/runtime/workspace.h"

inline constexpr const char* PACKAGE_STUB_FOLDER = "bin";
inline constexpr const char* PACKAGE_STUB_NAME = "kova_pack.stb";

// Packages the workspace as the program `target` (a path on the engine's
// machine): 0; ERR_LOGICAL_UNIT_NOT_FOUND when the stub cannot be copied;
// ERR_FILE_IO for any other failure.
int package_workspace_as_application(const std::string& target, Workspace* ws);
