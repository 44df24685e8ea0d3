// The table of the object model's routines (filled by the object model).
#include "engine/core/object_hooks.h"

ObjectRoutines object_routines{};
