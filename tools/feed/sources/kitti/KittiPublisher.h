#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/ProducerGroup.h"
#include "tools/feed/core/ReplayPlayer.h"
#include "tools/feed/core/ReplayTimeline.h"
#include "tools/feed/core/ThinningNotice.h"
#include "tools/feed/sources/kitti/KittiDrive.h"
#include "tools/feed/sources/kitti/OxtsRecord.h"

// Publishes the frames of a KITTI drive into the devices of a viewer configuration:
// velodyne_points into the LiDAR pair (thinned or padded to a frame), the image folders
// in order into camera devices 0, 1, ... (resized to the configured size; a camera
// without a folder shows black), oxts into the metadata pair. A stream the configuration
// has no device for does not play, with one line in `notes`.
class KittiPublisher : public ReplayPublisher {
public:
    KittiPublisher(const KittiDrive& drive, const ArgsParser& config, float intensityScale,
                   std::vector<std::string>& notes);

    const ReplayTimeline& Timeline() const override { return timeline; }

    // Reads the frame of an event into the idle buffers; false, with `why` set, when it
    // cannot be read. For the cameras, an image that cannot be read keeps that camera's
    // previous image, and only a frame without any readable image is refused.
    bool Prepare(const ReplayEvent& event, std::string& why) override;
    // Publishes what the last successful Prepare of this stream wrote.
    void Publish(const ReplayEvent& event) override;
    std::string What() const override { return "drive"; }

private:
    const KittiDrive& drive;
    float intensityScale;
    int width;
    int height;
    size_t lidarPoints;
    ThinningNotice thinning{"velodyne_points"};
    std::unique_ptr<ProducerGroup> lidar;
    std::unique_ptr<ProducerGroup> camera;
    std::unique_ptr<ProducerGroup> position;
    size_t cameraFolders = 0;                        // folders that play, from the first
    std::vector<std::vector<uint8_t>> cameraImages;  // the payload each camera shows
    ReplayTimeline timeline;
};
