#pragma once
#include "tools/feed/core/FeedOptions.h"

// korvane-feed --velodyne-pcap FILE CONFIG: plays a Velodyne capture at its times with
// the replay controls. Returns the exit code: 1 when nothing can be played.
int RunVelodyneReplay(const FeedOptions& options);
