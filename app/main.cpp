#include <cstdlib>
#include <iostream>

#include "app/CommandLine.h"
#include "app/ExitPrompt.h"
#include "app/ViewSession.h"
#include "app/ViewerRun.h"

int main(int argc, char* argv[]) {
    // Help and version are answered at once: no window, no context, no exit prompt.
    const CommandLineRequest request = ReadCommandLine(argc, argv);
    switch (request) {
        case CommandLineRequest::kHelp:
            std::cout << HelpText() << std::flush;
            return 0;
        case CommandLineRequest::kVersion:
            std::cout << VersionLine() << std::endl;
            return 0;
        default:
            break;
    }
    std::atexit(ExitPrompt);
    if (request == CommandLineRequest::kNoConfiguration) {
        std::cerr << "Incorrect number of arguments!" << std::endl << UsageLine() << std::endl;
        return 1;
    }
    if (request == CommandLineRequest::kView) return RunViewCommand(argc, argv);
    return RunViewer(argc, argv);
}
