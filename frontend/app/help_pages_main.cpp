// Writes the help pages of the help tables into the folder given as the
// only argument (run by the build).
#include <cstdio>

#include "frontend/app/context_help.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kova_help_pages folder\n");
        return 2;
    }
    if (!kovawin::WriteHelpPages(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "kova_help_pages: cannot write the pages in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
