#pragma once
#include <string>
#include <string_view>

#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/sources/velodyne/VelodyneDecoder.h"

// The decoder the options ask for: the model given by --velodyne-model, the calibration
// of --velodyne-calibration. Throws std::runtime_error on an unreadable calibration, or
// an HDL-64E without one.
VelodyneDecoder MakeVelodyneDecoder(const FeedOptions& options);

// The NMEA sentence of a position packet's payload (empty when it carries none).
std::string_view PositionPacketSentence(const uint8_t* payload, size_t size);
