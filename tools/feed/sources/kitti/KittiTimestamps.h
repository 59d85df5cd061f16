#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A timestamps.txt of a KITTI raw drive: one "YYYY-MM-DD HH:MM:SS.fffffffff" per frame.
// Times are nanoseconds since 1970-01-01 of the same (unnamed) time zone; only their
// differences matter to a replay.
using KittiTime = int64_t;

// Frame k of a stream whose line k is not a time: that frame does not play.
constexpr KittiTime kNoKittiTime = INT64_MIN;

// The times in file order, one per line that is not blank. A line that is not such a
// time becomes kNoKittiTime with one line in `problems` naming the file and line, and
// times out of order get one line there for the whole file. Throws std::runtime_error
// naming the file when it cannot be read or holds no time.
std::vector<KittiTime> LoadKittiTimestamps(const std::string& path, std::vector<std::string>& problems);

// One line in the layout above, with all nine digits of the fraction.
std::string FormatKittiTime(KittiTime time);
