#pragma once
#include <string>

// The shared test data (photographs, OSM extracts, point clouds) beside the project:
// the absolute path of a file under the data folder, e.g. "images/park-4000x3000.jpg".
// Throws std::runtime_error naming the folder when it is missing, or the file when
// the folder lacks it, so that the test fails at once with that message.
std::string TestDataPath(const std::string& relative);
