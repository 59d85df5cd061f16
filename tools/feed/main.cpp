// korvane-feed: publishes sensor frames for the viewer in shared memory.
#include "tools/feed/FeedOptions.h"
#include "tools/feed/FeedRunner.h"

#include <iostream>

int main(int argc, char** argv) {
    FeedOptions options;
    std::string error;
    if (!ParseFeedOptions(argc, argv, options, error)) {
        std::cerr << "korvane-feed: " << error << std::endl;
        return 2;
    }
    if (options.help) {
        std::cout << FeedUsage();
        return 0;
    }
    return options.clean ? CleanFeedObjects(options) : RunFeed(options);
}
