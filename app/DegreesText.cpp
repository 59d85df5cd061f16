/*
 * Turns an angle into short text; NaN and infinities fail the finite test and take the
 * out-of-range form.
 */
#include "app/DegreesText.h"

#include <cmath>
#include <cstdio>

std::string DegreesText(double degrees, double limit) {
    char text[48];
    if (std::isfinite(degrees) && std::fabs(degrees) <= limit) {
        std::snprintf(text, sizeof text, "%.7f", degrees);
    } else {
        std::snprintf(text, sizeof text, "%.3g (out of range)", degrees);
    }
    return text;
}
