#pragma once

// The panorama's angle after one turn by `step` radians. A sum within 1e-15 of zero
// becomes exactly 0, so that turning back as many steps as forward faces the front
// again (the sign of the angle decides which middle camera is drawn on top).
double SteppedRotation(double angle, double step);
