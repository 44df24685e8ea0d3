// kovawin: the front end's entry.  The main form's start-up does the work;
// the program then runs its event loop until the last task ends it.
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/app/app_texts.h"
#include "frontend/app/main_form.h"
#include "frontend/guisys/gui_system.h"
#include "frontend/session/session_binding.h"
#include "frontend/tools/tool_binding.h"

int main(int argc, char** argv) {
    // The command line as given, before the application takes its own
    // options out of it.
    std::vector<std::string> arguments(argv, argv + argc);
    // The Browser's web views share their GL contexts with the
    // application's, which must be asked for before it is made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(kovawin::APPLICATION_TITLE);
    QApplication::setQuitOnLastWindowClosed(false);
    kovawin::InstallSessionServices();
    kovawin::InstallToolWindows();
    kovawin::InstallGuiSystem();
    kovawin::TMainForm form;
    QObject::connect(&form, &kovawin::TMainForm::startFailed, [](int code) { QCoreApplication::exit(code); });
    try {
        if (std::optional<int> code = form.FormCreate(arguments)) return *code;
        // The loop ends only when the start fails after the first task's
        // worker began (a workspace too small); that worker may still be
        // ending, so the process ends without unwinding under it.
        int code = application.exec();
        std::fflush(nullptr);
        ::_exit(code);
    } catch (...) {
        QMessageBox::critical(nullptr, kovawin::ERROR_CAPTION, kovawin::UNKNOWN_ERROR_TEXT);
        return 1;
    }
}
