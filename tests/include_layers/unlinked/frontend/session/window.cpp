// A layer below that this one does not link.
#include "frontend/internet/socket.h"
