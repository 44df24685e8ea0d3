// The engine program's entry point.
#include <cstdio>

int main() {
    std::fputs("KOVA Error: no session mode given (use -stdin -stdout)\n", stderr);
    return 1;
}
