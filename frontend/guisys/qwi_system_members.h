// The System object's own members that read or change the whole program:
// the clipboard as text, Unicode, an array and a picture, the screen's
// size and work area, the program's version, command line, folder and
// host, the installed fonts and printers, the screen's pointer and the
// custom pointers, the keyboard mode, tooltips, the reset of the task's
// GUI state, and the signal.
#pragma once

#include <cstdint>

class QwiSystem;
struct PropertyFlags;

namespace kovawin {

// 0 or a result code; -1 when the member is not one of these.
int GetSystemMember(QwiSystem& system, int member, uint8_t* area, uint32_t size);
int SetSystemMember(QwiSystem& system, int member, const uint8_t* value);
// Marks the members and events that the System class adds.
void AddSystemMembers(PropertyFlags& flags);

}  // namespace kovawin
