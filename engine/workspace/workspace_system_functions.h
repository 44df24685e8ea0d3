// The system functions the workspace layer serves: component and native
// files, overlays and the state-indicator listing.
#pragma once

// Puts their handlers in the named-function dispatch's table.
void install_workspace_system_functions();
