// The system functions the server serves: the mount table of the task's
// library folders and the profiler.
#pragma once

// Puts their handlers in the named-function dispatch's table.
void install_server_system_functions();
