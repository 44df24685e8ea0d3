// A layer above named through a macro.
#define KOVA_WINDOW "frontend/session/window.h"
#include KOVA_WINDOW
