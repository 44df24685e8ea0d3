// A unit in a subfolder of the lowest layer reaching up.
#include "frontend/app/dialog.h"
