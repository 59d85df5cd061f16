#pragma once
#include <ctime>
#include <string>

// "<program>-YYYYMMDD-HHMMSS.png" for a local time.
std::string ScreenshotName(std::time_t when);

// Writes the current GL read buffer (the frame just drawn), width × height pixels,
// as a PNG in the working directory and returns its name; a name already taken
// gets "-2", "-3", ... so that no earlier screenshot is overwritten. Empty on failure.
std::string SaveScreenshot(int width, int height, std::time_t when);
