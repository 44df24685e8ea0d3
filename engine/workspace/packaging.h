// Packaging a workspace as a program: the installation's launcher stub
// copied to the target file, the workspace image appended behind it and a
// 32-byte trailer that tells the launcher where the image lies.
//
// Trailer (the file's last 32 bytes, little-endian): 16 zero bytes, u32 the
// workspace size in KB for the application, u32 the image's file offset
// (the stub's size), u32 the image's length, u32 the magic 0xDEAD9598.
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

#include "engine/core/workspace.h"

inline constexpr uint32_t PACKAGE_MAGIC = 0xDEAD9598;
inline constexpr size_t PACKAGE_TRAILER_BYTES = 32;
inline constexpr const char* PACKAGE_STUB_FOLDER = "bin";
inline constexpr const char* PACKAGE_STUB_NAME = "kova_pack.stb";

// Packages the workspace as the program `target` (a path on the engine's
// machine): 0; ERR_LOGICAL_UNIT_NOT_FOUND when the stub cannot be copied;
// ERR_FILE_IO for any other failure.
int package_workspace_as_application(const std::string& target, Workspace* ws);
