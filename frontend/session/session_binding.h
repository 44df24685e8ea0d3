// The session windows' side of a task: fills in the services through which
// the task layer and the dispatcher of engine requests reach the shell and
// the session window of a task.
#pragma once

namespace kovawin {

void InstallSessionServices();

}  // namespace kovawin
