// Lays the starter Data folder (a small catalogue and an empty list) at the
// given path, beside the program in the build tree. Does nothing when the
// path exists already: user data is never overwritten.
#include "StarterData.h"

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: filbrac-make-starter-data DATA_FOLDER\n", stderr);
        return 2;
    }
    try {
        filbrac::data::layStarterData(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "filbrac-make-starter-data: %s\n", e.what());
        return 1;
    }
    return 0;
}
