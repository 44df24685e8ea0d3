// The library containers that the file primitives address: one container
// file per library folder (the preference apl_file) and the help file for
// library 999, each holding numbered files of many users in the
// component-file block format.  Every call is one whole operation: the
// container is opened and locked (a write lock for a change, a read lock
// otherwise), read, changed and closed within the call.
//
// Invariants:
// - A missing container is created only for a change asked by user 1000.
// - A file is created only by the user whose file table it joins.
// - Holds recorded in a container belong to a user number and last until
//   that user releases them; the task's user number is the one the engine
//   was started with.
// - Failures are thrown as FileFault; the primitives raise them.
#pragma once

#include <cstdint>

#include "engine/primitives/file_primitives.h"
#include "engine/runtime/workspace.h"
#include "engine/workspace/component_files.h"

inline constexpr uint64_t HELP_LIBRARY = 999;

// data ⍈ f c u p: writes (appends, replaces or inserts) the array block
// `block` as component c of file f, creating the file when it is absent.
void container_write(uint64_t library, const FileArgument& a, uint64_t block, Workspace* ws);
// matrix ⍈ −f 0 u p: stores an access matrix of two columns for file −f,
// creating the file when it is absent.
void container_store_matrix(uint64_t library, const FileArgument& a, const AccessMatrix& m);
// ⍇ f c u p: pushes component c (0: the last).
void container_read(uint64_t library, const FileArgument& a, Workspace* ws);
// ⍇ −f 0 u p: pushes the access matrix.
void container_read_matrix(uint64_t library, const FileArgument& a, Workspace* ws);
// ⍐ f n u p: sets a size limit, pushing the old one.
void container_size_limit(uint64_t library, const FileArgument& a, Workspace* ws);
// ⍗ f c u p: deletes component c (0: the last); false when held.
bool container_delete(uint64_t library, const FileArgument& a);
// (f c u p) ⍗ f 0 u p: erases file f; false when held.
bool container_erase(uint64_t library, const FileArgument& left, const FileArgument& right);
// m ⍐ f c u p: holds (mode 1 or 2) or releases (0) component c, or the
// whole file for c = 0; false when another user holds it.
bool container_hold(uint64_t library, const FileArgument& a, int64_t mode);
// s ⍇ f c u p: pushes the integers of inquiry s (1, 2, 3, 5, 6 or 7).
void container_inquiry(uint64_t library, int64_t selector, const FileArgument& a, Workspace* ws);
// (g x u p) ⍇ f 0 u p: gives file f the number g (x 0) or replaces file g
// with it (x 64); false when held.
bool container_renumber(uint64_t library, const FileArgument& left, const FileArgument& right);

// Installs the operations above as the file primitives' containers.
void install_library_containers();
