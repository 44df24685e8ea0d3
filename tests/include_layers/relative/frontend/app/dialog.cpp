// A layer above reached by a relative path.
#include "../session/window.h"
