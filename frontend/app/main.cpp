// kovawin: the front end's entry.  The main form's start-up does the work;
// the program then runs its event loop until the last task ends it.
#include <QApplication>
#include <QMessageBox>

#include <string>
#include <vector>

#include "frontend/app/app_texts.h"
#include "frontend/app/main_form.h"
#include "frontend/session/session_binding.h"

int main(int argc, char** argv) {
    // The command line as given, before the application takes its own
    // options out of it.
    std::vector<std::string> arguments(argv, argv + argc);
    QApplication application(argc, argv);
    QApplication::setApplicationName(kovawin::APPLICATION_TITLE);
    QApplication::setQuitOnLastWindowClosed(false);
    kovawin::InstallSessionServices();
    kovawin::TMainForm form;
    try {
        if (std::optional<int> code = form.FormCreate(arguments)) return *code;
        return application.exec();
    } catch (...) {
        QMessageBox::critical(nullptr, kovawin::ERROR_CAPTION, kovawin::UNKNOWN_ERROR_TEXT);
        return 1;
    }
}
