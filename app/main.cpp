/*
 * Picks one path from the command line and returns its exit code: print help or version, reject a
 * call without a configuration, run a view session, or run the viewer directly.
 */
#include <cstdlib>

#include "app/CommandLine.h"
#include "app/ExitPrompt.h"
#include "app/ViewSession.h"
#include "app/ViewerRun.h"
#include "console/Console.h"

int main(int argc, char* argv[]) {
    // Help and version are answered at once: no window, no context, no exit prompt.
    const Console console;
    const CommandLineRequest request = ReadCommandLine(argc, argv);
    switch (request) {
        case CommandLineRequest::kHelp:
            console.Line(HelpText());
            return 0;
        case CommandLineRequest::kVersion:
            console.Line(VersionLine());
            return 0;
        default:
            break;
    }
    // The prompt runs once main has returned, so it follows the error return as well as both kinds
    // of run below.
    std::atexit(ExitPrompt);
    if (request == CommandLineRequest::kNoConfiguration) {
        console.Error("Incorrect number of arguments!\n" + UsageLine());
        return 1;
    }
    if (request == CommandLineRequest::kView) return RunViewCommand(argc, argv, console);
    return RunViewer(argc, argv, console);
}
