#pragma once
#include "tools/feed/core/FeedOptions.h"

// korvane-feed --record DIR CONFIG: polls the configuration's devices as the viewer
// does and writes every frame it sees into DIR in the KITTI raw layout: the LiDAR frame
// whole (all the configured records) to velodyne_points/data/%010d.bin, camera device i to
// image_NN/data/%010d.png (lossless; NN from the device's kitti_folder, else i), the
// metadata record to oxts/data/%010d.txt (see OxtsRecord.h), each folder with a
// timestamps.txt of the times the frames were seen, and the cameras' calibration for
// --kitti-config (RecordingCalibration.h). Refuses a DIR that already holds a recording.
// Returns the exit code.
int RunRecording(const FeedOptions& options);
