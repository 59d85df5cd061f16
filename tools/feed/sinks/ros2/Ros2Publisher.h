#pragma once
#include <cstdint>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "formats/VehicleMetadata.h"
#include "tools/feed/core/ThreadTeam.h"
#include "tools/feed/ros2/DdsEntity.h"
#include "tools/feed/ros2/Ros2Participant.h"
#include "tools/feed/ros2/Ros2Topics.h"

// Publishes the viewer's payloads as ROS 2 messages, each with a header stamp and a
// frame_id per stream: a LiDAR frame as PointCloud2 (float32 x, y, z, intensity, its
// points up to the last non-empty slot), camera payloads as bgr8 Image (CompressedImage
// as JPEG on a /compressed topic), a metadata record as TwistStamped (forward speed),
// Imu (orientation from the yaw) and NavSatFix, in that order, so that a reader has the
// heading and speed when the fix comes.
class Ros2Publisher {
public:
    // Writers for the streams asked for: the LiDAR, the first `cameras` camera topics,
    // the metadata's three.
    // A LiDAR frame holds `lidarPoints` records.
    Ros2Publisher(uint32_t domain, const Ros2Topics& topics, int width, int height, size_t lidarPoints, bool lidar,
                  size_t cameras, bool metadata);

    // Waits until every writer has a reader, for at most 5 s, then a little longer so
    // that the readers know the writers too (discovery runs both ways): a receiving side
    // that is already up gets the first frames too. Says on `notes` when some writer
    // found no reader in time.
    void WaitForSubscribers(std::ostream& notes);

    void PublishLidar(const uint8_t* frame, int64_t stampNs);
    // The cameras are sent at once, each from a thread of its own that lives as long as
    // the publisher.
    void PublishCameras(const std::vector<const uint8_t*>& payloads, int64_t stampNs);
    void PublishMetadata(const VehicleMetadata& record, int64_t stampNs);

private:
    std::vector<dds_entity_t> Writers() const;
    void PublishCamera(size_t camera, const uint8_t* payload, int64_t stampNs);

    Ros2Participant participant;
    Ros2Topics topics;
    int width;
    int height;
    size_t lidarPoints;
    DdsEntity lidar;
    std::vector<DdsEntity> cameras;
    std::vector<cv::Mat> images;  // each camera's image as it is sent
    DdsEntity navSat;
    DdsEntity heading;
    DdsEntity velocity;
    ThreadTeam senders;  // one per camera; last, so that it stops before the writers go
};
