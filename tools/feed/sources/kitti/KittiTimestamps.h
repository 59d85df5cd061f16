#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A timestamps.txt of a KITTI raw drive: one "YYYY-MM-DD HH:MM:SS.fffffffff" per frame.
// Times are nanoseconds since 1970-01-01 of the same (unnamed) time zone; only their
// differences matter to a replay.
using KittiTime = int64_t;

// The times in file order. Throws std::runtime_error naming the file and line of a
// line that is not such a time; a file without any time is refused too.
std::vector<KittiTime> LoadKittiTimestamps(const std::string& path);

// One line in the layout above, with all nine digits of the fraction.
std::string FormatKittiTime(KittiTime time);
