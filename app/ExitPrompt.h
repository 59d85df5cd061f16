#pragma once

// Registered first thing in main: shuts SDL down, then waits for Enter so that a
// console window opened for the viewer stays readable after it ends. It waits only
// when standard input is the terminal and the viewer is its foreground job.
void ExitPrompt();
