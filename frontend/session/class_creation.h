// The class made for an editor asked to open a member of a class not in
// use, apart from the windows: the worker lists the workspace's classes,
// the user is asked on the GUI thread through the dialogs the class editor
// supplies, and the worker makes the class.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace kovawin {

class APLTask;

// What the user is asked, on the GUI thread: the class editor's dialogs
// fill this in when the program starts (InstallEditorServices).
// `ask_parent` shows the Create New Class dialog for `className` with the
// workspace's classes to choose its parent from: the parent (empty for
// none), or nothing when the dialog was closed otherwise or cannot be
// shown.  `report_failure` tells the user that the class could not be
// created.
struct ClassCreationDialogs {
    std::optional<QString> (*ask_parent)(APLTask& task, const QString& className, const QStringList& classes) = nullptr;
    void (*report_failure)(APLTask& task) = nullptr;
};
extern ClassCreationDialogs class_creation_dialogs;

// On the task's worker, the editors' ClassCreator: asks the user through
// class_creation_dialogs, then makes the class with the parent chosen.  0;
// 120 when the dialog was closed otherwise; 12 when the class could not be
// created (reported to the user).
int AskCreateClass(APLTask& task, const QString& className);

}  // namespace kovawin
