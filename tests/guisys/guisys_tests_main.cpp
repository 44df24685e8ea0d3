// The GUI system tests' entry.  The application is made as the front end
// makes it (the Browser's web views share their GL contexts with it), and
// the program ends as the front end ends: at once, without running the web
// engine's teardown at exit while its own threads and helper processes are
// still about.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>

#include "tests/test_config_home.h"

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    int code = RUN_ALL_TESTS();
    std::fflush(nullptr);
    remove_test_config_home();
    ::_exit(code);
}
