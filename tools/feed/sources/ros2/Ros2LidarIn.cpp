/*
 * Turns PointCloud2 messages into frames of the LiDAR shared memory. Take goes through the samples
 * waiting at the reader; each is wrapped in a view, decoded, fitted to the configured number of
 * points in the idle buffer and then flipped in under its own stamp. Decoding finishes before the
 * buffer is touched, so a refused cloud leaves no trace there.
 */
#include "tools/feed/sources/ros2/Ros2LidarIn.h"

#include <stdexcept>

#include "sensor_msgs.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/ros2/Ros2Stamp.h"
#include "tools/feed/ros2/TakeSamples.h"
#include "tools/feed/sources/ros2/PointCloud2Decoder.h"

namespace {

// The view borrows the message's bytes without copying them, so it must not outlive the message. A
// field without a name gets an empty one, since a null pointer cannot become a string.
PointCloudView ViewOf(const sensor_msgs_msg_dds__PointCloud2_& message) {
    PointCloudView view;
    view.height = message.height;
    view.width = message.width;
    view.bigEndian = message.is_bigendian;
    view.pointStep = message.point_step;
    view.rowStep = message.row_step;
    view.data = message.data._buffer;
    view.size = message.data._length;
    for (uint32_t i = 0; i < message.fields._length; ++i) {
        const sensor_msgs_msg_dds__PointField_& field = message.fields._buffer[i];
        view.fields.push_back({field.name ? field.name : "", field.offset, field.datatype, field.count});
    }
    return view;
}

}  // namespace

Ros2LidarIn::Ros2LidarIn(Ros2Participant& participant, const std::string& topic, const ArgsParser& config,
                         float intensityScale, Ros2Console& console)
    : subscription(participant, topic, &sensor_msgs_msg_dds__PointCloud2__desc, console),
      group(RequireBufferPair(config.lidar, "LiDAR"), LidarFrameBytes(config.lidarPoints)),
      points(config.lidarPoints),
      intensityScale(intensityScale),
      console(console) {
    if (!group.Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
}

size_t Ros2LidarIn::Take() {
    size_t published = 0;
    TakeSamples<sensor_msgs_msg_dds__PointCloud2_>(subscription.Reader(), [&](const auto& message) {
        PointRecords records;
        try {
            records = DecodePointCloud2(ViewOf(message), intensityScale);
        } catch (const std::exception& e) {
            subscription.Refuse("PointCloud2", e.what());
            // Leaves only the callback for this message; it is not counted in `published`.
            return;
        }
        // A record is four values, so 480000 values are 120000 points.
        const size_t decoded = records.size() / 4;
        if (decoded > points && !thinningTold) {
            console.Line("korvane-feed: ROS 2 " + subscription.Topic() + ": clouds of " + std::to_string(decoded) +
                         " points are thinned evenly to the frame's " + std::to_string(points));
            thinningTold = true;
        }
        FillLidarFrame(records, group.IdleBuffer(0), points);
        // Comes after the fill, because the flip is what publishes the buffer.
        group.Flip(StampNanoseconds(message.header.stamp));
        ++published;
    });
    return published;
}
