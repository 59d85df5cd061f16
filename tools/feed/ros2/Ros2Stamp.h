/*
 * Joins the seconds and nanoseconds of a ROS 2 stamp into one signed count and splits it again.
 */
#pragma once
#include <cstdint>

#include "builtin_interfaces.h"

// builtin_interfaces/msg/Time to nanoseconds since 1970 and back.
inline int64_t StampNanoseconds(const builtin_interfaces_msg_dds__Time_& stamp) {
    return static_cast<int64_t>(stamp.sec) * 1000000000 + stamp.nanosec;
}

inline builtin_interfaces_msg_dds__Time_ StampOf(int64_t nanoseconds) {
    int64_t seconds = nanoseconds / 1000000000;
    int64_t rest = nanoseconds % 1000000000;
    // Division rounds toward zero but nanosec is unsigned: -1 ns gives 0 and -1, corrected to -1 s
    // and 999999999 ns.
    if (rest < 0) {
        rest += 1000000000;
        --seconds;
    }
    return {static_cast<int32_t>(seconds), static_cast<uint32_t>(rest)};
}
