/*
 * Builds the list of keys and their effects as display text. KeyTable fills a static vector on the
 * first call through MakeKeyTable, which asks ColoringKeys for the row derived from
 * kColoringModes; later calls return the same vector. The rows bind nothing: ViewerApp's event
 * methods act on the keys, so a changed binding needs a change in both places.
 */
#include "app/KeyTable.h"

#include "config/Variant.h"
#include "lidar/ColoringModes.h"

namespace {

// "1 / 2 / 3" and "colour by intensity / camera images / ground plane".
KeyBinding ColoringKeys() {
    KeyBinding binding{"", "colour by "};
    for (size_t i = 0; i < kColoringModeCount; ++i) {
        const char* separator = i == 0 ? "" : " / ";
        // The key is a single character, so it is made into a string of length one before the
        // separator is joined to it.
        binding.keys += separator + std::string(1, kColoringModes[i].key);
        binding.effect += separator + std::string(kColoringModes[i].name);
    }
    return binding;
}

std::vector<KeyBinding> MakeKeyTable() {
    // The M and Space texts depend on variant::kBackgroundToggle, the same constant that decides
    // in OnKeyDown whether those keys switch the background.
    return {
        {"W / S, A / D", "fly forward / back, left / right (held)"},
        {"Shift", "quarter speed (held)"},
        {"left drag", "look around"},
        {"C", "back to the start view"},
        ColoringKeys(),
        {"O", "switch the left drag between looking around and orbiting the target"},
        {"right drag", "pan"},
        {"wheel", "zoom towards the cursor"},
        {"F", "zoom to fit the frame's points (the fly speed follows their size)"},
        {"7 / 8 / 9", "view from the top / the front / the left side, fitted"},
        {"+ / -", "bigger / smaller points, one pixel a press (1 to 20, 5 at start)"},
        {"X", "show or hide the ground grid (spacing follows the zoom), the sensor's axes and a scale bar"},
        {"Ctrl + click", "pick a point; a second one shows and prints the distance between them"},
        {"G", "fit the ground plane"},
        {"H", "re-stitch the panorama"},
        {"Left / Right", "turn the panorama by one degree"},
        {"M", variant::kBackgroundToggle ? "show or hide the road map (and switch the background)"
                                         : "show or hide the road map"},
        {"Space", variant::kBackgroundToggle ? "switch the background between black and white"
                                             : "no effect (the background stays white)"},
        {"F1", "this status overlay, then the colouring's legend alone, then nothing"},
        {"P", "save a screenshot in the working directory"},
        {"Escape", "quit"},
    };
}

}  // namespace

const std::vector<KeyBinding>& KeyTable() {
    // Built once and kept until the program ends, so callers may hold on to the reference.
    static const std::vector<KeyBinding> table = MakeKeyTable();
    return table;
}
