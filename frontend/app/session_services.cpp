// The session windows' services to the layers below them.
#include "frontend/app/session_services.h"

namespace kovawin {

SessionServices session_services;

}  // namespace kovawin
