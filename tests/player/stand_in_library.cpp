// A stand-in for one of the runtime libraries of packaged applications,
// built by the tests under the library's file name.  It appends what
// happens to it to the file named by KOVA_TEST_PLAYER_RECORD, one line each:
// "<name> start" when its StartPlayer runs (built with STAND_IN_START) and
// "<name> freed" when it is unloaded.
#include <cstdio>
#include <cstdlib>

namespace {

void record(const char* what) {
    const char* path = std::getenv("KOVA_TEST_PLAYER_RECORD");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %s\n", STAND_IN_NAME, what);
        std::fclose(f);
    }
}

[[gnu::destructor]] void on_unload() { record("freed"); }

}  // namespace

#ifdef STAND_IN_START
extern "C" [[gnu::visibility("default")]] int StartPlayer() {
    record("start");
    return 0;
}
#endif
