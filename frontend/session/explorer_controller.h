// What the workspace explorer and the windows beside it share with the
// task, apart from any window.
#pragma once

#include <QString>

#include <string>

namespace kovawin {

// A name as the task takes it in its requests (host text).
std::string HostNameOf(const QString& name);

}  // namespace kovawin
