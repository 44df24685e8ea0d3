// Writes the shipped national keyboard maps into the folder given as the
// only argument (run by the build).
#include <cstdio>

#include "frontend/app/keymap_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kova_keymap_files folder\n");
        return 2;
    }
    if (!kovawin::WriteShippedKeymaps(argv[1])) {
        std::fprintf(stderr, "kova_keymap_files: cannot write the maps in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
