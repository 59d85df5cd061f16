#include <cstdlib>

#include "app/ExitPrompt.h"
#include "app/ViewerRun.h"

int main(int argc, char* argv[]) {
    std::atexit(ExitPrompt);
    return RunViewer(argc, argv);
}
