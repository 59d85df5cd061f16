/*
 * Adds a step, clearing rounding residue such as 0.1 + 0.2 - 0.3.
 */
#include "panorama/RotationStep.h"

double SteppedRotation(double angle, double step) {
    const double sum = angle + step;
    if (sum > -1e-15 && sum < 1e-15) return 0.0;
    return sum;
}
