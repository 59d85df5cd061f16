#include "app/ExitPrompt.h"
#include "app/ViewerRun.h"

#include <cstdlib>

int main(int argc, char* argv[]) {
    std::atexit(ExitPrompt);
    return RunViewer(argc, argv);
}
