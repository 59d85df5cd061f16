#pragma once
#include <string>
#include <utility>
#include <vector>

// Shared-memory names of one sensor. The first name of a pair is read while
// the flag holds 0, the second while it holds 1.
struct DeviceConfig {
    std::wstring flagName;
    std::vector<std::pair<std::wstring, std::wstring>> bufferPairs;
};
