// A unit of the lowest layer reaching up.
#include "frontend/core/link.h"
#include "frontend/app/dialog.h"
