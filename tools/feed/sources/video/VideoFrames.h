#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/ConsoleLines.h"
#include "tools/feed/core/ProducerGroup.h"

// What the video sources share: the checks before the first frame, and a decoded frame
// made the camera payload.

// Checks that `cameras` video sources fit the configuration's cameras and their shared
// memory; throws std::runtime_error saying what does not. Returns the black image a
// camera shows before its first frame.
std::vector<uint8_t> FirstVideoPayload(size_t cameras, const ArgsParser& config, const ProducerGroup& group);

// A decoded frame of camera `index` as its payload at width x height: made 8-bit BGR,
// resized when of another size (told once, `resizeTold` remembering it).
std::vector<uint8_t> VideoFramePayload(cv::Mat& frame, int width, int height, size_t index, bool& resizeTold,
                                       ConsoleLines& console);
