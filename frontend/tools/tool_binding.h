// The tools' side of the session layer: fills in the table through which
// the session and editor windows open the array editor and the compare
// tool, the compare windows' routines, and the profiler's service of the
// engine's requests.
#pragma once

namespace kovawin {

void InstallToolWindows();

}  // namespace kovawin
