#pragma once
#include <cstdint>
#include <string>

// One kind of data the feed publishes into one device group, once per tick.
class FeedSource {
public:
    virtual ~FeedSource() = default;
    // Publishes the frame of this tick (counted from 0), if there is one, and appends a
    // short description of it to `note`. False when nothing was published.
    virtual bool Publish(uint64_t tick, std::string& note) = 0;
    // One line on what could not be published, printed when the feed ends; empty when all was.
    virtual std::string Summary() const { return {}; }
};
