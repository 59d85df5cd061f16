#pragma once
#include <string>
#include <vector>

#include "config/DeviceConfig.h"
#include "tools/feed/FeedSource.h"
#include "tools/feed/Positions.h"
#include "tools/feed/ProducerGroup.h"

// Vehicle positions from a text file, one per tick, in order; nothing after the last.
class PositionSource : public FeedSource {
public:
    PositionSource(const DeviceConfig& device, const std::string& path);
    bool Publish(uint64_t tick, std::string& note) override;

private:
    std::vector<Position> positions;
    ProducerGroup group;
};
