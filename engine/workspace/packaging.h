// Packaging a workspace as a program: the installation's launcher stub
// copied to the target file, the workspace image appended behind it and the
// 32-byte trailer (common/packaged_workspace.h) that tells the launcher
// where the image lies; the image's offset is the stub's size.
//
// Invariants:
// - The image is the one a workspace save writes (the record up to the
//   heap top, then the operand-stack area, then the check of both that the
//   loader verifies), stamped as a save stamps it and written from its
//   place: the workspace is otherwise unchanged.  An image packaged before
//   there was a check loads as it always did.
// - A packaging that fails leaves no target file behind.
// - A program whose own file carries a packaged image runs in packaged
//   mode: every workspace read is served from that image, read from the
//   file once and kept for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/packaged_workspace.h"
#include "engine/runtime/workspace.h"
#include "engine/workspace/workspace_files.h"

inline constexpr const char* PACKAGE_STUB_FOLDER = "bin";
inline constexpr const char* PACKAGE_STUB_NAME = "kova_pack.stb";

// Packages the workspace as the program `target` (a path on the engine's
// machine): 0; ERR_LOGICAL_UNIT_NOT_FOUND when the stub cannot be copied;
// ERR_FILE_IO for any other failure.
int package_workspace_as_application(const std::string& target, Workspace* ws);

// Copies the first `count` bytes of the packaged image of this program's
// own file (all of it when shorter) to `buffer`: 0, or ERR_FILE_IO when the
// file holds no image.
int read_packaged_workspace(uint8_t* buffer, uint64_t count);

// Whether this program's own file holds a packaged image (packaged mode);
// when it does, `trailer` receives its trailer.
bool packaged_mode(PackagedWorkspaceTrailer* trailer = nullptr);

// The reads of a workspace file (its size, its first `length` bytes) with
// the statuses of workspace_files.h: in packaged mode from the packaged
// image whatever the place, its length serving as the file's size (and
// `progress` is not told of the copy); otherwise from the file.
int workspace_size_of(const FilePlace& place, uint64_t& size);
int read_workspace_start(const FilePlace& place, uint8_t* buffer, uint64_t length, const ReadProgress& progress = {});
