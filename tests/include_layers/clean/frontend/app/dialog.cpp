#include <vector>
#include "common/apl_chars.h"
#include "frontend/core/link.h"
