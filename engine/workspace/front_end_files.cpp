// The table of the front end's file routines, installed by the server.
#include "engine/workspace/front_end_files.h"

FrontEndFileRoutines front_end_files{};

void install_front_end_file_routines(const FrontEndFileRoutines& routines) { front_end_files = routines; }
