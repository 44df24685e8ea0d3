// A header of another extension reaching up.
#pragma once
#include "frontend/session/window.h"
