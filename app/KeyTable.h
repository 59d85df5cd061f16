#pragma once
#include <string>
#include <vector>

// What each key does, for the --help text and the status overlay.
struct KeyBinding {
    std::string keys;
    std::string effect;
};

// Every binding in the order shown; the colouring keys come from kColoringModes.
const std::vector<KeyBinding>& KeyTable();
