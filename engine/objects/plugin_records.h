// The engine's side of the plug-in records and call convention: the
// callback table handed to every plug-in call, the copying of argument
// arrays out of the workspace, the check and adoption of a record a
// plug-in wrote, and the engine's copies of the small record helpers.
//
// Invariants:
// - A plug-in never sees workspace memory: its arguments are copies in
//   process memory, and it writes its result into a process buffer of the
//   size the convention gives.  A result becomes part of the workspace only
//   after `check_wsobj_record` has found every length, shape, type and
//   item offset inside that buffer, so a faulty plug-in can give an error
//   but cannot damage the workspace.
// - The callbacks that print reach the workspace of the plug-in call in
//   progress (one call at a time per task process).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/array_records.h"
#include "common/plugin_abi.h"
#include "engine/runtime/workspace.h"

// The one callback table of the engine.
extern const _ExportedProcs exported_procs;

// Marks the workspace that the printing callbacks reach while it lives.
class PluginCallScope {
public:
    explicit PluginCallScope(Workspace* ws);
    ~PluginCallScope();
    PluginCallScope(const PluginCallScope&) = delete;
    PluginCallScope& operator=(const PluginCallScope&) = delete;

private:
    Workspace* previous_;
};

// Gives back a record buffer's memory.
struct RecordRelease {
    uint64_t mapped_bytes = 0;  // the mapped length, or 0 for memory from calloc
    void operator()(uint64_t* p) const;
};

// A record in process memory, 8-byte aligned and zeroed.  A large one (a
// result area as large as the free workspace) is a mapping of its own, whose
// pages the system gives zeroed as they are first touched: it costs the
// pages a plug-in writes, not a pass over all of them.  From the C heap a
// freed area of that size comes back holding old bytes, which calloc would
// clear one by one.
class RecordBuffer {
public:
    explicit RecordBuffer(uint64_t bytes = 0);
    wsobj* record() { return reinterpret_cast<wsobj*>(storage_.get()); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage_.get()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(storage_.get()); }
    uint64_t size() const { return 8 * (words_ - 1); }

private:
    uint64_t words_;
    std::unique_ptr<uint64_t[], RecordRelease> storage_;
};

// A copy of the array block `b` as a record (kind word 0).
RecordBuffer copy_array_out(uint64_t b, Workspace* ws);

// Checks the record a plug-in wrote at the start of a buffer of `room`
// bytes: its length (rounded up to 8) fits, its type is one of the array
// types (object references only when `references` is true), its rank, shape
// and data agree with its length, and a nested record's items lie inside it
// and check in turn.  Rounds the length up to 8, clears the unused bits of
// a Boolean record's last word and makes floats finite (¯0 becomes 0,
// infinities and NaN the largest finite double of their sign).  0, or the
// error the call then gives: DOMAIN ERROR (12).
uint32_t check_wsobj_record(uint8_t* r, uint64_t room, bool references);

// Makes the checked record the newest temporary array: copied into a new
// block owned by a new operand-stack item (WS FULL when it does not fit).
// A non-empty nested vector of simple scalars of one kind (characters,
// references, or numbers) arrives as a simple array of that kind.
void adopt_wsobj_result(const uint8_t* record, Workspace* ws);

// Raises a plug-in's error number, after printing its message (interpreter
// characters, NUL-terminated) on a line of its own when there is one.
[[noreturn]] void raise_plugin_error(uint32_t code, const char* message, Workspace* ws);

// The helper routines shared with the plug-ins.  Each returns 0 or an
// error number and raises nothing.
uint32_t get_raw_text(const uint8_t* record, char* buffer, uint64_t limit);
void fold_crlf_to_cr(uint8_t* record);
uint32_t return_raw_text(uint8_t* result, const char* text, int64_t size);
uint32_t return_translated_text(uint8_t* result, const char* text, int64_t size);
uint32_t get_one_integer(const uint8_t* record, int64_t& out);
int ansi_char_to_internal(int c);
int internal_char_to_ansi(int c);
char* internal_text_to_ansi(const char* text, char* buffer, uint64_t size);
