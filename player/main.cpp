// The launcher program: the Qt application its message boxes need, then the
// launch of the workspace packaged into this program's own file.
#include <QApplication>

#include "player/launcher.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return run_packaged_application();
}
