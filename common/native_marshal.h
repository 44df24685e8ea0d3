// The native-call marshaller shared by the engine's ⎕NA and the front end's
// calls into libraries on its own machine: it parses a declaration text,
// converts APL arguments (an array record) into the values and buffers the
// declared function expects, calls it through libffi on the 64-bit System V
// convention, and converts its return value and output buffers back into
// an array record.
//
// Invariants:
// - Nothing is called until the whole declaration has parsed and every
//   argument value has converted; a failure before the call leaves no
//   library looked up.
// - Every value and buffer the outside function sees lies in process
//   memory owned by the call; the result record is written only into the
//   area the caller hands out, never past the length it asked for.
// - A table of parsed declarations belongs to one thread at a time: the
//   engine keeps one for its task process, the front end one per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Most argument descriptors of a call.
inline constexpr size_t NATIVE_ARGUMENT_LIMIT = 16;
// Most declarations a table keeps parsed with their call interfaces.
inline constexpr size_t NATIVE_PREPARED_CALL_LIMIT = 256;
// Room kept free beyond the result record and the call's buffers.
inline constexpr uint64_t NATIVE_AREA_MARGIN = 100;
// The largest magnitude of a float that may stand for an integer.
inline constexpr double NATIVE_WHOLE_LIMIT = 9007199254740992.0;  // 2^53

// The whole number a float stands for: its integer part, or one more or
// one less when its fraction is within a millionth of ±1.  False when it
// lies beyond ±2^53 or is not within a millionth of a whole number.
bool float_as_whole(double value, int64_t& out);

// Declarations parsed, with their libffi call interfaces, kept by their
// text (a full table starts afresh).
class NativeCallTable {
public:
    NativeCallTable();
    ~NativeCallTable();
    NativeCallTable(const NativeCallTable&) = delete;
    NativeCallTable& operator=(const NativeCallTable&) = delete;
    size_t size() const;

private:
    struct Calls;
    std::unique_ptr<Calls> calls_;
    friend uint32_t marshal_native_call(NativeCallTable&, const std::string&, const uint8_t*, uint64_t,
                                        uint32_t (*)(const std::string&, const std::string&, void*&),
                                        class NativeResultArea&);
};

// Finds the entry `function` of the library named `library`: 0 with its
// address, or the error the call gives (LOGICAL UNIT NOT FOUND for a
// library that does not load, COMPONENT NOT IN FILE for a missing entry).
using NativeEntryFinder = uint32_t (*)(const std::string& library, const std::string& function, void*& entry);

// Where the result record goes: `take` hands out `length` bytes for it, or
// null when there is no such room (the call then gives WS FULL).
class NativeResultArea {
public:
    virtual uint8_t* take(uint64_t length) = 0;

protected:
    ~NativeResultArea() = default;
};

// Makes the call that a declaration text in host characters (without its
// location mark) describes, with the argument values of the record `right`
// (null for none): 0 with the result record written where `result` gave
// room, or an interpreter error number (WS FULL when the record and the
// call's buffers pass `size` bytes less the margin).
uint32_t marshal_native_call(NativeCallTable& table, const std::string& declaration, const uint8_t* right,
                             uint64_t size, NativeEntryFinder find_entry, NativeResultArea& result);
