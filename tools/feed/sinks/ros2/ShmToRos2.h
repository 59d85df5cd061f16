#pragma once
#include "tools/feed/core/FeedOptions.h"

// korvane-feed --ros2-from-shm: reads the configured devices as the viewer does and
// publishes every new frame as ROS 2 messages stamped with the time it was seen, until
// SIGINT or SIGTERM (or --frames N of one device); returns the exit code.
int RunShmToRos2(const FeedOptions& options);
