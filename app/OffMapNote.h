#pragma once
#include <string>

// Farther than this from every way of the extract, the roads the vehicle drives on are
// not in it: a position outside the map, or latitude and longitude swapped.
inline constexpr float kFarFromRoadsMetres = 200.0f;

// "The vehicle is 12.3 km from every road of the map:" and, on a second line, what that
// suggests; for the screen, and with the lines joined for the console.
std::string OffMapText(float metres);
// The note at the bottom of the window while it lasts.
void SubmitOffMapNote(const std::string& text, int windowWidth, int windowHeight);
