#include "app/ExitPrompt.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace {

// Only a terminal whose foreground job is this process has someone to press Enter:
// a background job that read it would be stopped, and a pipe or file has nobody.
bool StdinIsForegroundTerminal() {
    return isatty(STDIN_FILENO) == 1 && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

}  // namespace

void ExitPrompt() {
    SDL_Quit();
    std::cout << "Press ENTER to exit..." << std::endl;
    if (StdinIsForegroundTerminal()) std::getchar();
}
