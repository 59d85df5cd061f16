#pragma once
#include "tools/feed/core/FeedOptions.h"

// The whole korvane-feed program after its command line is parsed; returns the exit code.
int RunFeed(const FeedOptions& options);

// Removes every shared-memory object the configuration names, one line per object removed.
int CleanFeedObjects(const FeedOptions& options);
