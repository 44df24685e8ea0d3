// Prints the text on the X clipboard as UTF-8: how the session test reads
// back what the session window shows.
#include <QApplication>
#include <QClipboard>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::fputs(QApplication::clipboard()->text().toUtf8().constData(), stdout);
    return 0;
}
