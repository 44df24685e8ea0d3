// ⎕SQL: connections to databases through SQL driver libraries.  The
// command words and their arguments, the task's connections (one per tie
// number) with their named statements, the loading of a driver, and the
// three-item result (status, message, value) of every command.
//
// Invariants:
// - Connections, statements and driver blocks are process memory of the
//   task; drivers write their value into a process buffer that is checked
//   before it becomes the result's third item.
// - A connection is kept only after a connect whose status kind is 0, a
//   named statement only after a prepare that answered 0 with kind 0.
// - Driver libraries stay loaded once loaded, also after a disconnect.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/workspace.h"

inline constexpr uint16_t CODE_QUAD_SQL_MONADIC = 3412;
inline constexpr uint16_t CODE_QUAD_SQL_DYADIC = 3433;

int quad_sql_monadic(Workspace* ws);
int quad_sql_dyadic(Workspace* ws);

// The tie numbers of the open connections, newest first.
std::vector<int64_t> sql_connection_ties();
