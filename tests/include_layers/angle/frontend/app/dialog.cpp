#include "frontend/app/dialog.h"
#if 1
  #  include <frontend/session/window.h>
#endif
