#pragma once
#include "tools/feed/core/FeedOptions.h"

// korvane-feed --kitti DRIVE CONFIG: plays a KITTI raw drive at its recorded times, with
// --loop, --start, --speed, Space (pause, resume) and "." (one frame while paused) from
// the terminal, and a progress line. Returns the exit code: 1 when nothing can be played.
int RunKittiReplay(const FeedOptions& options);
