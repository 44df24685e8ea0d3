/*
 * Pairs the mount-table and profiler function codes with their handlers for the named-function
 * dispatch.
 */
#include "engine/server/server_system_functions.h"

#include "engine/server/mount_table.h"
#include "engine/server/profiler.h"
#include "engine/sysfns/sysfn_dispatch.h"

namespace {

// Must stay constant-initialized: a static initializer in session_io.cpp installs these rows
// before main.
constexpr SystemFunctionHandler SERVER_SYSTEM_FUNCTIONS[] = {
    {CODE_QUAD_MOUNT, sysfn_mount},
    {CODE_QUAD_PROFILE, quad_profile},
};

}  // namespace

void install_server_system_functions() { install_system_function_handlers(SERVER_SYSTEM_FUNCTIONS); }
