#pragma once
#include <array>

#include "config/Variant.h"

// What each key does, for the --help text and the status overlay.
struct KeyBinding {
    const char* keys;
    const char* effect;
};

inline constexpr std::array<KeyBinding, 13> kKeyTable = {{
    {"W / S, A / D", "fly forward / back, left / right (held)"},
    {"Shift", "quarter speed (held)"},
    {"left drag", "look around"},
    {"C", "back to the start view"},
    {"1 / 2 / 3", "colour by intensity / camera images / ground plane"},
    {"G", "fit the ground plane"},
    {"H", "re-stitch the panorama"},
    {"Left / Right", "turn the panorama by one degree"},
    {"M", variant::kBackgroundToggle ? "show or hide the road map (and switch the background)"
                                     : "show or hide the road map"},
    {"Space", variant::kBackgroundToggle ? "switch the background between black and white"
                                         : "no effect (the background stays white)"},
    {"F1", "show or hide this status overlay"},
    {"P", "save a screenshot in the working directory"},
    {"Escape", "quit"},
}};
