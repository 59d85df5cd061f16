#pragma once
#include <string>

#include "config/ArgsParser.h"
#include "formats/VehicleMetadata.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/ros2/Ros2Topics.h"
#include "tools/feed/sources/ros2/Ros2Subscription.h"
#include "tools/feed/sources/ros2/StampedHistory.h"

// sensor_msgs/msg/NavSatFix into the metadata device: every fix publishes one record of
// altitude, latitude and longitude with the heading (the yaw of an Imu's orientation,
// radians counter-clockwise from east) and forward speed (a TwistStamped's linear x)
// latest at the fix's stamp, as the KITTI replay fills it. Samples without a fix are
// skipped.
class Ros2MetadataIn {
public:
    Ros2MetadataIn(Ros2Participant& participant, const Ros2Topics& topics, const ArgsParser& config,
                   Ros2Console& console);

    // Publishes the fixes that arrived; the number published.
    size_t Take();
    Ros2Subscription& NavSat() { return navSat; }
    Ros2Subscription& Heading() { return heading; }
    Ros2Subscription& Velocity() { return velocity; }

private:
    Ros2Subscription navSat;
    Ros2Subscription heading;
    Ros2Subscription velocity;
    ProducerGroup group;
    StampedHistory yaws;
    StampedHistory speeds;
};

// The yaw of an orientation quaternion (x, y, z, w), radians in (-pi, pi].
double YawOfQuaternion(double x, double y, double z, double w);
