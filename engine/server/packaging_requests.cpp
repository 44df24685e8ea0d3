// The front end's request to package the workspace as a program, served
// by the workspace layer's packaging (see workspace/packaging.h).
#include "engine/server/request_dispatch.h"

#include <string>
#include <vector>

#include "common/char_tables.h"
#include "engine/server/task_local.h"
#include "engine/workspace/packaging.h"

namespace {

// 1038 {file}: packages the workspace as that program.
void serve_package_workspace(APLTaskServer& task) {
    const char* name = task.link.get_string_item(0);
    std::vector<uint8_t> apl = host_to_apl(name ? name : "");
    std::string target = apl_to_utf8(apl.data(), apl.size());
    reply_int(task, package_workspace_as_application(target, task.ws));
}

constexpr RequestRow PACKAGING_ROWS[] = {
    {REQ_PACKAGE_WORKSPACE, serve_package_workspace},
};

}  // namespace

RequestFamily packaging_request_rows() { return PACKAGING_ROWS; }
