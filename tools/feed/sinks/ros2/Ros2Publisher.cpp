/*
 * Turns lidar, camera and metadata buffers into ROS 2 messages and writes them to DDS. The
 * constructor makes writers only for the streams asked for; the lidar and metadata methods return
 * at once when theirs are missing. Messages borrow their strings and bytes from the caller's
 * buffers or from locals, which must stay alive until dds_write returns. Cameras are sent in
 * parallel, each using the writer, topic and image slot of its own index.
 */
#include "tools/feed/sinks/ros2/Ros2Publisher.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "formats/LidarFrameFormat.h"
#include "geometry_msgs.h"
#include "sensor_msgs.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/ros2/Ros2Stamp.h"
#include "tools/feed/sources/ros2/PointCloud2Decoder.h"

namespace {

// The frame_id of a stream's messages.
std::string CameraFrame(size_t camera) {
    return "camera_" + std::to_string(camera);
}

// The header points into `frame` without copying it, so pass a string that outlives the dds_write,
// not a temporary.
std_msgs_msg_dds__Header_ HeaderOf(int64_t stampNs, const std::string& frame) {
    return {StampOf(stampNs), const_cast<char*>(frame.c_str())};
}

// The final false says the sequence does not own its buffer, so Cyclone will not free it with the
// message. The const_cast only satisfies the generated type.
dds_sequence_uint8 BorrowedBytes(const uint8_t* bytes, size_t count) {
    return {static_cast<uint32_t>(count), static_cast<uint32_t>(count), const_cast<uint8_t*>(bytes), false};
}

}  // namespace

Ros2Publisher::Ros2Publisher(uint32_t domain, const Ros2Topics& topics, int width, int height, size_t lidarPoints,
                             bool withLidar, size_t cameraCount, bool withMetadata)
    : participant(domain),
      topics(topics),
      width(width),
      height(height),
      lidarPoints(lidarPoints),
      senders(std::min(cameraCount, topics.cameras.size())) {
    if (withLidar) lidar = participant.Writer(topics.lidar, &sensor_msgs_msg_dds__PointCloud2__desc);
    // Bounded by both counts, as `senders` is, so one index fits `cameras`, `images` and
    // `topics.cameras`.
    for (size_t i = 0; i < cameraCount && i < topics.cameras.size(); ++i) {
        const std::string& topic = topics.cameras[i];
        cameras.push_back(participant.Writer(topic, IsCompressedImageTopic(topic)
                                                        ? &sensor_msgs_msg_dds__CompressedImage__desc
                                                        : &sensor_msgs_msg_dds__Image__desc));
    }
    // Sized once here, so the camera threads never resize the vector while others use its
    // elements.
    images.resize(cameras.size());
    // These three writers are made together, which lets PublishMetadata test just one of them.
    if (withMetadata) {
        velocity = participant.Writer(topics.velocity, &geometry_msgs_msg_dds__TwistStamped__desc);
        heading = participant.Writer(topics.heading, &sensor_msgs_msg_dds__Imu__desc);
        navSat = participant.Writer(topics.navSat, &sensor_msgs_msg_dds__NavSatFix__desc);
    }
}

std::vector<dds_entity_t> Ros2Publisher::Writers() const {
    std::vector<dds_entity_t> writers;
    for (const DdsEntity* writer : {&lidar, &navSat, &heading, &velocity}) {
        // A stream that was not asked for still holds entity 0 and is left out, so it cannot hold
        // up the wait for subscribers.
        if (writer->Get()) writers.push_back(writer->Get());
    }
    for (const DdsEntity& camera : cameras) writers.push_back(camera.Get());
    return writers;
}

void Ros2Publisher::WaitForSubscribers(std::ostream& notes) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        // Stays true when there are no writers, so the wait then ends in the first round. After
        // one unmatched writer the && skips the remaining queries.
        bool all = true;
        for (dds_entity_t writer : Writers()) {
            dds_publication_matched_status_t status{};
            all = all && dds_get_publication_matched_status(writer, &status) == 0 && status.current_count > 0;
        }
        if (all || Clock::now() >= until) {
            // A match seen by the writer does not mean the reader has completed its side, and
            // volatile samples sent too early are not repeated. The pause also follows a timeout,
            // so the whole wait can take about 5.3 seconds.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (!all)
                notes << "korvane-feed: ROS 2: not every topic has a subscriber yet; publishing anyway" << std::endl;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Ros2Publisher::PublishLidar(const uint8_t* frame, int64_t stampNs) {
    if (!lidar.Get()) return;
    size_t points = lidarPoints;
    const LidarRecord* records = reinterpret_cast<const LidarRecord*>(frame);
    // All-zero records at the end count as unused space and are trimmed: of 5 records with the
    // last two zero, 3 are sent. Zero records before the last real point stay, and a frame of
    // zeros goes out as a cloud of 0 points.
    auto empty = [](const LidarRecord& r) { return r.x == 0 && r.y == 0 && r.z == 0 && r.intensity == 0; };
    while (points > 0 && empty(records[points - 1])) --points;

    static const char* kNames[] = {"x", "y", "z", "intensity"};
    sensor_msgs_msg_dds__PointField_ fields[4];
    for (uint32_t i = 0; i < 4; ++i) {
        // The offsets are 0, 4, 8 and 12, so LidarRecord must begin with x, y, z and intensity as
        // consecutive 32-bit floats.
        fields[i] = {const_cast<char*>(kNames[i]), i * 4, static_cast<uint8_t>(PointFieldType::Float32), 1};
    }
    const std::string frameId = "lidar";
    sensor_msgs_msg_dds__PointCloud2_ message{};
    message.header = HeaderOf(stampNs, frameId);
    // Height 1 makes the cloud a plain list, with `width` as the number of points and a single row
    // holding all the data.
    message.height = 1;
    message.width = static_cast<uint32_t>(points);
    message.fields = {4, 4, fields, false};
    message.is_bigendian = false;
    message.point_step = sizeof(LidarRecord);
    message.row_step = static_cast<uint32_t>(points * sizeof(LidarRecord));
    message.data = BorrowedBytes(frame, points * sizeof(LidarRecord));
    message.is_dense = true;
    dds_write(lidar.Get(), &message);
}

void Ros2Publisher::PublishCameras(const std::vector<const uint8_t*>& payloads, int64_t stampNs) {
    // Each camera on a thread of its own: sending a large image is mostly the kernel's
    // work on the sending thread (copying, checksumming, fragmenting), one after the other
    // a set of four 1920 x 1200 images takes four times as long. The threads are made once
    // (see ThreadTeam): two sharing a CPU take twice as long. The receiving side needs
    // the socket buffer and fragment settings of the README to take them at once.
    senders.Run(std::min(cameras.size(), payloads.size()),
                [&](size_t camera) { PublishCamera(camera, payloads[camera], stampNs); });
}

// Runs on several threads at once, so it may change only what belongs to index `i`.
void Ros2Publisher::PublishCamera(size_t i, const uint8_t* payload, int64_t stampNs) {
    cv::Mat& bgr = images[i];  // kept from frame to frame: no fresh pages to fault in
    DecodeCameraPayload(payload, bgr, width, height);
    const std::string frameId = CameraFrame(i);
    if (IsCompressedImageTopic(topics.cameras[i])) {
        // The message borrows these bytes, so the vector has to live until after dds_write.
        std::vector<uint8_t> jpeg;
        cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
        sensor_msgs_msg_dds__CompressedImage_ message{};
        message.header = HeaderOf(stampNs, frameId);
        message.format = const_cast<char*>("jpeg");
        message.data = BorrowedBytes(jpeg.data(), jpeg.size());
        dds_write(cameras[i].Get(), &message);
        return;
    }
    sensor_msgs_msg_dds__Image_ message{};
    message.header = HeaderOf(stampNs, frameId);
    message.height = static_cast<uint32_t>(height);
    message.width = static_cast<uint32_t>(width);
    message.encoding = const_cast<char*>("bgr8");
    message.is_bigendian = 0;
    // Rows are packed at three bytes a pixel: 1920 wide gives a step of 5760, and 1200 rows give
    // 6912000 bytes. The image must therefore be continuous, without padding between rows.
    message.step = static_cast<uint32_t>(width * 3);
    message.data = BorrowedBytes(bgr.data, bgr.total() * bgr.elemSize());
    dds_write(cameras[i].Get(), &message);
}

void Ros2Publisher::PublishMetadata(const VehicleMetadata& record, int64_t stampNs) {
    // Stands for the velocity and heading writers too, as the constructor makes all three or none.
    if (!navSat.Get()) return;
    const std::string base = "base_link";
    geometry_msgs_msg_dds__TwistStamped_ twist{};
    twist.header = HeaderOf(stampNs, base);
    // The record's `unused2` is sent as the forward speed; below, `unused1` serves as the heading
    // angle and `unused0` as the altitude.
    twist.twist.linear.x = record.unused2;
    dds_write(velocity.Get(), &twist);

    sensor_msgs_msg_dds__Imu_ imu{};
    imu.header = HeaderOf(stampNs, base);
    // A quaternion (x, y, z, w) for a turn about the z axis, which takes half the angle in
    // radians: 0 gives (0, 0, 0, 1) and pi/2 gives about (0, 0, 0.707, 0.707).
    imu.orientation = {0, 0, std::sin(record.unused1 / 2.0), std::cos(record.unused1 / 2.0)};
    // Only the orientation is known: the other parts are marked as not given.
    imu.angular_velocity_covariance[0] = -1;
    imu.linear_acceleration_covariance[0] = -1;
    dds_write(heading.Get(), &imu);

    const std::string gps = "gps";
    sensor_msgs_msg_dds__NavSatFix_ fix{};
    fix.header = HeaderOf(stampNs, gps);
    fix.status = {0, 1};  // STATUS_FIX, SERVICE_GPS
    fix.latitude = record.latitude;
    fix.longitude = record.longitude;
    fix.altitude = record.unused0;
    fix.position_covariance_type = 0;  // COVARIANCE_TYPE_UNKNOWN
    dds_write(navSat.Get(), &fix);
}
