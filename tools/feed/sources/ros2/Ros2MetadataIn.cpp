#include "tools/feed/sources/ros2/Ros2MetadataIn.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "geometry_msgs.h"
#include "sensor_msgs.h"
#include "tools/feed/ros2/Ros2Stamp.h"
#include "tools/feed/ros2/TakeSamples.h"

namespace {

// sensor_msgs/msg/NavSatStatus: below STATUS_FIX (0) there is no fix.
constexpr int8_t kStatusFix = 0;

}  // namespace

double YawOfQuaternion(double x, double y, double z, double w) {
    return std::atan2(2 * (w * z + x * y), 1 - 2 * (y * y + z * z));
}

Ros2MetadataIn::Ros2MetadataIn(Ros2Participant& participant, const Ros2Topics& topics, const ArgsParser& config,
                               Ros2Console& console)
    : navSat(participant, topics.navSat, &sensor_msgs_msg_dds__NavSatFix__desc, console),
      heading(participant, topics.heading, &sensor_msgs_msg_dds__Imu__desc, console),
      velocity(participant, topics.velocity, &geometry_msgs_msg_dds__TwistStamped__desc, console),
      group(RequireBufferPair(config.map, "map"), kVehicleMetadataBytes) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
}

size_t Ros2MetadataIn::Take() {
    // The fixes first, then the heading and speed: a sender publishes those before the fix
    // they go with, and they are delivered in that order, so every one a fix taken here
    // goes with has arrived; a later one is kept for the fixes after it.
    std::vector<sensor_msgs_msg_dds__NavSatFix_> fixes;
    TakeSamples<sensor_msgs_msg_dds__NavSatFix_>(navSat.Reader(), [&](const auto& message) {
        if (message.status.status < kStatusFix) {
            navSat.Refuse("NavSatFix", "no fix (status " + std::to_string(message.status.status) + ")");
            return;
        }
        fixes.push_back(message);
        fixes.back().header.frame_id = nullptr;  // on loan: not kept
    });
    TakeSamples<sensor_msgs_msg_dds__Imu_>(heading.Reader(), [&](const auto& message) {
        const auto& q = message.orientation;
        const double norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (!std::isfinite(norm) || norm < 1e-9) {
            heading.Refuse("Imu", "orientation is not a rotation");
            return;
        }
        yaws.Add(StampNanoseconds(message.header.stamp), static_cast<float>(YawOfQuaternion(q.x, q.y, q.z, q.w)));
    });
    TakeSamples<geometry_msgs_msg_dds__TwistStamped_>(velocity.Reader(), [&](const auto& message) {
        speeds.Add(StampNanoseconds(message.header.stamp), static_cast<float>(message.twist.linear.x));
    });
    for (const sensor_msgs_msg_dds__NavSatFix_& fix : fixes) {
        const int64_t stampNs = StampNanoseconds(fix.header.stamp);
        VehicleMetadata record;
        record.unused0 = static_cast<float>(fix.altitude);
        record.latitude = static_cast<float>(fix.latitude);
        record.longitude = static_cast<float>(fix.longitude);
        record.unused1 = yaws.ValueAt(stampNs, 0);
        record.unused2 = speeds.ValueAt(stampNs, 0);
        std::memcpy(group.IdleBuffer(0), &record, sizeof record);
        group.Flip(stampNs);
    }
    return fixes.size();
}
