#pragma once
#include "tools/feed/core/FeedOptions.h"

// korvane-feed --ros2: subscribes to the topics of the configured devices and publishes
// what arrives into the viewer's shared memory until SIGINT or SIGTERM (or --frames N
// of one device); returns the exit code.
int RunRos2Feed(const FeedOptions& options);
