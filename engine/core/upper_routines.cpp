// The tables of the routines the layers above the core install.
#include "engine/core/upper_routines.h"

// Each global table starts value-initialised, and its install function overwrites it whole by
// assignment, so a member left unset in a later install loses its earlier routine.
ExternalRoutines external_routines{};
HostRoutines host_routines{};

void install_external_routines(const ExternalRoutines& routines) { external_routines = routines; }

void install_host_routines(const HostRoutines& routines) { host_routines = routines; }

WorkspaceRoutines workspace_routines{};

// Must run before lines are tokenised: the tokeniser calls parse_system_command through this table
// without a null test.
void install_workspace_routines(const WorkspaceRoutines& routines) { workspace_routines = routines; }

GuiRoutines gui_routines{};

void install_gui_routines(const GuiRoutines& routines) { gui_routines = routines; }

PrimitiveRoutines primitive_routines{};

void install_primitive_routines(const PrimitiveRoutines& routines) { primitive_routines = routines; }

SystemFunctionRoutines system_function_routines{};

void install_system_function_routines(const SystemFunctionRoutines& routines) { system_function_routines = routines; }
