#pragma once

// Registered first thing in main: shuts SDL down, then waits for Enter so that a
// console window opened for the viewer stays readable after it ends.
void ExitPrompt();
