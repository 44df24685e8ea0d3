// The explorer's dealings with the task (see explorer_controller.h).
#include "frontend/session/explorer_controller.h"

#include "frontend/app/unicode_text.h"
#include "frontend/core/array_values.h"

namespace kovawin {

std::string HostNameOf(const QString& name) {
    std::string apl = AplOfUnicode(name);
    std::string host(apl.size() + 1, '\0');
    AplToAnsiString(apl.c_str(), host.data(), host.size());
    host.resize(apl.size());
    return host;
}

}  // namespace kovawin
