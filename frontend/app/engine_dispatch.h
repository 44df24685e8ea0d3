// The front end's handler of the engine's requests (codes 2000-2055): one
// call answers one request, on the task's worker thread.  Work on windows
// runs on the GUI thread; work on files runs here.
//
// While the task has no session window, the requests about the session get
// neutral answers (a key of 3, print width -1, four zeros, nothing done),
// and those that open a window answer 68.  A code outside the table gets a
// 3001 reply of 24; a request whose service this program does not have
// (GUI objects, function keys, printing, library calls) answers 24, "not
// possible here".
#pragma once

#include <cstdint>

namespace kovawin {

class APLTask;

void DispatchEngineRequest(APLTask& task, uint8_t* message);

}  // namespace kovawin
