// The array editor's decisions and its requests to the task.
#include "frontend/tools/array_editor_controller.h"

#include "frontend/app/unicode_text.h"
#include "frontend/core/task.h"
#include "frontend/session/clipboard_exchange.h"

namespace kovawin {

// An element editor is held back whatever the state of the engine; any other editor follows the
// general rule of TaskController.
FixDecision ArrayEditorController::DecideFix(bool engineWaits, bool elementEditor) const {
    return elementEditor ? FixDecision::Hold : TaskController::DecideFix(engineWaits);
}

// Meant for nonzero codes only: whatever is neither 4 nor EDIT_NO_OBJECT reads as a DOMAIN ERROR.
const char* ArrayEditorController::FixRefusal(int code) {
    return code == 4 ? ASSIGN_WS_FULL : code == EDIT_NO_OBJECT ? ASSIGN_IN_DEL_EDITOR : ASSIGN_DOMAIN;
}

void ArrayEditorController::SendValue(const ArrayTarget& target, Record record, std::function<void(int code)> answer) {
    // Marks the fix as under way from before the errand is sent until its answer is back.
    fixPending_ = true;
    // The errand runs on the worker, so it owns copies of the target's fields and the record
    // itself; nothing in it refers to the caller's objects.
    Ask<int>(
        [name = HostOfUnicode(target.name), member = target.member, instance = target.instance,
         attributes = target.attributes, record = std::move(record)](APLTask& task) {
            int code = member ? task.set_member_value(name.c_str(), instance, record.data())
                              : task.set_value(name.c_str(), record.data());
            // Attributes follow only an accepted value. If they are refused, their code is the
            // answer although the value has already been set.
            if (code == 0 && attributes >= 0) code = task.set_member_attributes(name.c_str(), attributes);
            return code;
        },
        [this, answer = std::move(answer)](const int& code) {
            // Cleared before the callback, which may therefore start another fix.
            fixPending_ = false;
            if (answer) answer(code);
        });
}

void ArrayEditorController::ReadInstanceMember(const QString& name, int handle,
                                               std::function<void(const std::optional<ArrayCopy>&)> answer) {
    Ask<std::optional<ArrayCopy>>(
        [host = HostOfUnicode(name), handle](APLTask& task) { return task.get_variable(host.c_str(), handle); },
        std::move(answer));
}

void ArrayEditorController::LoadInstanceClass(int handle,
                                              std::function<void(const std::optional<ClassLoad>&)> answer) {
    Ask<std::optional<ClassLoad>>(
        [handle](APLTask& task) -> std::optional<ClassLoad> {
            TaskResult<std::string> info = task.get_instance_info(handle);
            // Without instance information there is no class name to load, so the answer is empty.
            if (!info.ok()) return std::nullopt;
            return LoadClass(task, UnicodeOfHost(info.value));
        },
        std::move(answer));
}

void ArrayEditorController::AskTextForm(Record record, int form, std::function<void(const ArrayText&)> answer) {
    Ask<ArrayText>([record = std::move(record), form](APLTask& task) { return task.array_text_form(record.data(), form); },
                   std::move(answer));
}

// Unlike the requests above, this runs directly in the caller and not as an errand.
void ArrayEditorController::CopyToClipboard(const Record& block) const { PutArrayOnClipboard(block, Task()); }

}  // namespace kovawin
