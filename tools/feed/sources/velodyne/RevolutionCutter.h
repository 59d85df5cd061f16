#pragma once
#include <cmath>

// Tells where one revolution ends and the next begins: where the firings' azimuth,
// followed through its wraps (each step the shorter way round), passes the cut angle
// for the first time. The blocks of a dual-return packet step back a little; that
// never cuts twice. The first firing starts nothing: it is in the first revolution.
class RevolutionCutter {
public:
    explicit RevolutionCutter(float cutDegrees = 0.0f) : cut(cutDegrees) {}
    // True when the firing at `azimuth` degrees starts a new revolution.
    bool Starts(float azimuth) {
        if (!seen) {
            seen = true;
            turned = std::fmod(azimuth - cut + 360.0f, 360.0f);
            previous = azimuth;
            return false;
        }
        float step = azimuth - previous;
        if (step > 180.0f) step -= 360.0f;
        if (step < -180.0f) step += 360.0f;
        previous = azimuth;
        turned += step;
        if (turned < 360.0f) return false;
        turned -= 360.0f;
        return true;
    }

private:
    float cut;
    float previous = 0.0f;
    float turned = 0.0f;  // degrees past the cut angle in this revolution
    bool seen = false;
};
