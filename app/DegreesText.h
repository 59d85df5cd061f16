#pragma once
#include <string>

// An angle in degrees as the overlay shows it: seven decimals when it lies within
// ±limit (90 for a latitude, 180 for a longitude); otherwise, as a producer may send
// anything, three significant digits and "out of range", never a 38-digit number.
std::string DegreesText(double degrees, double limit);
