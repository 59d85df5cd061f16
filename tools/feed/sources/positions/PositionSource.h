#pragma once
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"
#include "tools/feed/core/FeedSource.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/sources/positions/Positions.h"

// Vehicle positions from a text file, one per tick, in order; nothing after the last.
class PositionSource : public FeedSource {
public:
    PositionSource(const DeviceConfig& device, const std::string& path);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    std::vector<Position> positions;
    ProducerGroup group;
};
