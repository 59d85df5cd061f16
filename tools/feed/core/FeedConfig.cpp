/*
 * Presents the path to the parser as a two-word command line and turns its exception into a
 * printed message and null.
 */
#include "tools/feed/core/FeedConfig.h"

#include <iostream>

std::unique_ptr<ArgsParser> ReadFeedConfig(const std::string& path) {
    const char* argv[] = {"korvane-feed", path.c_str()};
    try {
        return std::make_unique<ArgsParser>(2, argv);
    } catch (const ArgsParserException& e) {
        std::cerr << "korvane-feed: configuration \"" << path << "\": " << e.Message() << std::endl;
        return nullptr;
    }
}
