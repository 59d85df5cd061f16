#pragma once
#include <cstddef>
#include <iostream>
#include <string>

// Says once per source that a frame held more points than the configured frame and
// was thinned to fit: "korvane-feed: <source>: thinned from N to M points".
class ThinningNotice {
public:
    explicit ThinningNotice(std::string source, std::ostream& out = std::cerr);
    // One frame of `had` points, of which `published` went out.
    void Frame(size_t had, size_t published);

private:
    std::string source;
    std::ostream& out;
    bool told = false;
};
