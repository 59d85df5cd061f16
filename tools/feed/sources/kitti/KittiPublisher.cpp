/*
 * Turns the frames of an opened KITTI drive into shared-memory buffers in two steps. The
 * constructor sets up a producer group for each kind of stream that has both a folder and a
 * configured device, then merges the recorded times of just those streams into the timeline. For
 * an event of that timeline, Prepare loads the files of the frame into the idle buffers and
 * Publish flips them in. Prepare must succeed before Publish, since Publish only flips and checks
 * nothing. The group pointers stay null for streams that do not play; no event names those, as
 * their times never reach the timeline.
 */
#include "tools/feed/sources/kitti/KittiPublisher.h"

#include <cstring>
#include <opencv2/core.hpp>
#include <sstream>
#include <stdexcept>

#include "shm/SharedMemory.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/LidarFrame.h"
#include "tools/feed/core/RegularFile.h"
#include "tools/feed/sources/scans/PointRecords.h"

// The publisher keeps a reference to the drive, not a copy, so the caller's KittiDrive must
// outlive it. Shared memory that cannot be set up throws, while a stream without a device only
// adds a note.
KittiPublisher::KittiPublisher(const KittiDrive& drive, const ArgsParser& config, float intensityScale,
                               std::vector<std::string>& notes)
    : drive(drive),
      intensityScale(intensityScale),
      width(config.imageWidth),
      height(config.imageHeight),
      lidarPoints(config.lidarPoints) {
    const std::vector<KittiTime>* lidarTimes = nullptr;
    std::vector<const std::vector<KittiTime>*> cameraTimes;
    const std::vector<KittiTime>* positionTimes = nullptr;

    if (!drive.lidar.empty()) {
        if (config.lidar.bufferPairs.empty()) {
            notes.push_back("velodyne_points skipped: the configuration names no LiDAR buffer pair");
        } else {
            lidar = std::make_unique<ProducerGroup>(config.lidar, LidarFrameBytes(lidarPoints));
            if (!lidar->Ready()) throw std::runtime_error("cannot set up the LiDAR shared memory");
            lidarTimes = &drive.lidar[0].times;
        }
    }
    const size_t devices = config.camera.bufferPairs.size();
    // Folder i feeds camera device i, so the skipped folders are the last ones. With 4 folders and
    // 2 devices, folders 0 and 1 play and 2 and 3 get a note each. Prepare relies on this when it
    // indexes drive.cameras from 0.
    for (size_t i = 0; i < drive.cameras.size(); ++i) {
        if (i >= devices) {
            notes.push_back(drive.cameras[i].name + " skipped: the configuration has " + std::to_string(devices) +
                            " camera devices");
            continue;
        }
        cameraTimes.push_back(&drive.cameras[i].times);
    }
    if (!cameraTimes.empty()) {
        camera = std::make_unique<ProducerGroup>(config.camera, kCameraBufferBytes);
        if (!camera->Ready()) throw std::runtime_error("cannot set up the camera shared memory");
        // A black image is encoded up front, which also shows at startup whether the configured
        // size fits a buffer.
        const std::vector<uint8_t> black = EncodeCameraPayload(cv::Mat(height, width, CV_8UC3, cv::Scalar::all(0)));
        if (black.size() > kCameraBufferBytes) {
            throw std::runtime_error("camera images of " + std::to_string(width) + " x " + std::to_string(height) +
                                     " do not fit a camera buffer");
        }
        // There is one payload per device, not per folder: devices beyond the last folder are
        // never overwritten and stay black.
        cameraImages.assign(devices, black);
        cameraFolders = cameraTimes.size();
    }
    if (!drive.oxts.empty()) {
        if (config.map.bufferPairs.empty()) {
            notes.push_back("oxts skipped: the configuration names no map buffer pair");
        } else {
            position = std::make_unique<ProducerGroup>(config.map, kVehicleMetadataBytes);
            if (!position->Ready()) throw std::runtime_error("cannot set up the vehicle metadata shared memory");
            positionTimes = &drive.oxts[0].times;
        }
    }
    // The pointers lead into the times held by the drive; a null or empty argument stands for a
    // stream that does not play.
    timeline = MakeReplayTimeline(lidarTimes, cameraTimes, positionTimes);
}

bool KittiPublisher::Prepare(const ReplayEvent& event, std::string& why) {
    try {
        switch (event.stream) {
            case ReplayStream::Lidar: {
                PointRecords records = LoadPointRecords(drive.lidar[0].FramePath(event.frame));
                if (intensityScale != 1.0f) ScaleIntensities(records, intensityScale);
                thinning.Frame(records.size() / kLidarValuesPerPoint,
                               FillLidarFrame(records, lidar->IdleBuffer(0), lidarPoints));
                return true;
            }
            case ReplayStream::Camera: {
                size_t read = 0;
                for (size_t i = 0; i < cameraFolders; ++i) {
                    try {
                        // The payload is replaced only once loading and encoding have both
                        // succeeded, so an exception leaves the previous image of this camera in
                        // place.
                        cameraImages[i] = EncodeCameraPayload(
                            LoadCameraImage(drive.cameras[i].FramePath(event.frame), width, height));
                        ++read;
                    } catch (const std::exception& e) {
                        // The messages of several failed cameras are joined with "; ". As one
                        // readable image is enough, `why` can hold text even when the result is
                        // true.
                        why += (why.empty() ? "" : "; ") + std::string(e.what());
                    }
                }
                return read > 0 && camera->WriteIdle(cameraImages);
            }
            case ReplayStream::Position: {
                const std::string path = drive.oxts[0].FramePath(event.frame);
                std::istringstream file(ReadRegularFile(path, "OXTS file"));
                std::string line;
                std::getline(file, line);
                VehicleMetadata record;
                try {
                    record = MetadataFromOxts(line);
                } catch (const std::exception& e) {
                    // MetadataFromOxts sees only the text of the line, so the path is added here
                    // before the outer handler puts the message into `why`.
                    throw std::runtime_error(shm::Printable("\"" + path + "\": " + e.what()));
                }
                std::memcpy(position->IdleBuffer(0), &record, sizeof record);
                return true;
            }
        }
    } catch (const std::exception& e) {
        why = e.what();
    }
    return false;
}

void KittiPublisher::Publish(const ReplayEvent& event) {
    switch (event.stream) {
        case ReplayStream::Lidar:
            lidar->Flip(event.time);
            break;
        case ReplayStream::Camera:
            camera->Flip(event.time);
            break;
        case ReplayStream::Position:
            position->Flip(event.time);
            break;
    }
}
