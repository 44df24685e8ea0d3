// Calls into libraries on the front end's machine for the engine (engine
// requests 2023, and 2053 from the interpreter inside this program), made
// by the marshaller the engine's own ⎕NA uses.
//
// Invariants:
// - A library named by a call is sought in the configured library folders
//   and then where the system's loader seeks it, by a plain file name only.
// - The front end holds one reference to each library a call found its
//   entry in, however often it is called; a library or entry not found
//   leaves nothing loaded.  Held libraries stay loaded until the program
//   ends, as code they started may still run.
// - Calls from several engines' workers may run at once: each call parses
//   its declaration afresh, and only the set of held libraries is shared,
//   under its lock.
#pragma once

#include <cstdint>
#include <string>

namespace kovawin {

// Makes the call that `declaration` (host characters, as the engine sends
// it) describes with the argument values of the array record `values` as
// it came over the link (null for none), writing the result's array record
// at the start of `area` of `room` bytes: 0, or the interpreter error number (WS FULL when the result and the
// call's buffers do not fit the area, LOGICAL UNIT NOT FOUND for a library
// that does not load, COMPONENT NOT IN FILE for a missing entry, DEFN ERROR
// for a declaration that does not parse, and the others of the marshaller).
uint32_t CallExternalFunction(uint8_t* values, const std::string& declaration, uint8_t* area, uint64_t room);

}  // namespace kovawin
