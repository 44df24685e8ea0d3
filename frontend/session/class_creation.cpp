// The class made for an editor's member of a class not in use.
#include "frontend/session/class_creation.h"

#include "common/error_codes.h"
#include "frontend/app/gui_thread.h"
#include "frontend/session/editor_controller.h"

namespace kovawin {

// Makes a missing class in three steps, hopping from the worker to the GUI thread for each dialog
// and back before the class is created.
ClassCreationDialogs class_creation_dialogs;

int AskCreateClass(APLTask& task, const QString& className) {
    const QStringList classes = ListNames(task, LIST_CLASSES);
    // Stays unset when the dialog is dismissed or no ask_parent is installed, both ending in
    // ERR_INTERRUPT; a set but empty string means a class without a parent.
    std::optional<QString> parent;
    RunOnGuiThreadBlocking([&] {
        if (class_creation_dialogs.ask_parent) parent = class_creation_dialogs.ask_parent(task, className, classes);
    });
    if (!parent) return ERR_INTERRUPT;
    if (CreateClass(task, className, *parent) == 0) return 0;
    RunOnGuiThreadBlocking([&] {
        if (class_creation_dialogs.report_failure) class_creation_dialogs.report_failure(task);
    });
    return ERR_DOMAIN;
}

}  // namespace kovawin
