#include "app/ExitPrompt.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <iostream>

void ExitPrompt() {
    SDL_Quit();
    std::cout << "Press ENTER to exit..." << std::endl;
    std::getchar();
}
