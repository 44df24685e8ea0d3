// The table of the classes' routines (filled by the objects layer).
#include "engine/workspace/class_routines.h"

ClassRoutines class_routines{};

void install_class_routines(const ClassRoutines& routines) { class_routines = routines; }
