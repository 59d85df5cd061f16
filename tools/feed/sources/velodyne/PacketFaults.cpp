/*
 * Tallies failed decodes in an array indexed by fault and turns the tallies into text; the total
 * and the summary both start at index 1, leaving out index 0.
 */
#include "tools/feed/sources/velodyne/PacketFaults.h"

bool PacketFaults::Count(PacketFault fault) {
    return ++counts[static_cast<size_t>(fault)] == 1;
}

size_t PacketFaults::Total() const {
    size_t total = 0;
    for (size_t i = 1; i < counts.size(); ++i) total += counts[i];
    return total;
}

std::string PacketFaults::Summary() const {
    std::string text;
    for (size_t i = 1; i < counts.size(); ++i) {
        if (counts[i] == 0) continue;
        text +=
            (text.empty() ? "" : ", ") + std::to_string(counts[i]) + " " + PacketFaultText(static_cast<PacketFault>(i));
    }
    return text;
}
