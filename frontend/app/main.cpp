// kovawin: the front end's entry.  The main form's start-up does the work;
// the program then runs its event loop until the last task ends it.
#include <QApplication>

#include <string>
#include <vector>

#include "frontend/app/app_texts.h"
#include "frontend/app/main_form.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(kovawin::APPLICATION_TITLE);
    QApplication::setQuitOnLastWindowClosed(false);
    std::vector<std::string> arguments(argv, argv + argc);
    kovawin::TMainForm form;
    try {
        if (std::optional<int> code = form.FormCreate(arguments)) return *code;
        return application.exec();
    } catch (...) {
        QMessageBox::critical(nullptr, kovawin::ERROR_CAPTION, kovawin::UNKNOWN_ERROR_TEXT);
        return 1;
    }
}
