#include "tools/feed/record/KittiRecorder.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <opencv2/imgcodecs.hpp>
#include <stdexcept>
#include <thread>

#include "formats/LidarFrameFormat.h"
#include "shm/SHMManager.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/core/FeedConfig.h"
#include "tools/feed/core/StopSignal.h"
#include "tools/feed/record/RecordingCalibration.h"
#include "tools/feed/sources/kitti/KittiDrive.h"
#include "tools/feed/sources/kitti/KittiTimestamps.h"
#include "tools/feed/sources/kitti/OxtsRecord.h"

namespace {

namespace fs = std::filesystem;

// One folder of the recording: data/ and timestamps.txt.
class StreamWriter {
public:
    StreamWriter(const fs::path& folder, std::string extension) : folder(folder), extension(std::move(extension)) {
        fs::create_directories(folder / "data");
        times.open(folder / "timestamps.txt");
        if (!times) throw std::runtime_error("cannot write \"" + (folder / "timestamps.txt").string() + "\"");
    }
    std::string NextPath() const {
        char name[32];
        std::snprintf(name, sizeof name, "%010zu", count);
        return (folder / "data" / (name + extension)).string();
    }
    void Written(KittiTime time) {
        times << FormatKittiTime(time) << "\n" << std::flush;
        ++count;
    }
    size_t Count() const { return count; }

private:
    fs::path folder;
    std::string extension;
    std::ofstream times;
    size_t count = 0;
};

enum class Device { Lidar, Camera, Map };

struct Frame {
    Device device;
    KittiTime time;
    std::vector<std::vector<uint8_t>> buffers;  // one per pair read
};

// Encodes and writes frames on a thread of its own, so that the polling keeps up with
// the producer while PNG files are compressed.
class RecordingWriter {
public:
    // A stream's folder is made at its first frame: a device that publishes nothing leaves none.
    RecordingWriter(const fs::path& root, int width, int height, std::vector<int> cameraNumbers)
        : root(root), width(width), height(height), cameraNumbers(std::move(cameraNumbers)) {
        fs::create_directories(root);
        worker = std::thread([this] { Work(); });
    }
    ~RecordingWriter() { Finish(); }

    void Add(Frame frame) {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(std::move(frame));
        wake.notify_one();
    }
    // Writes what is queued, then stops the thread; the first write error, if any.
    std::string Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finishing = true;
            wake.notify_one();
        }
        if (worker.joinable()) worker.join();
        return failure;
    }
    size_t Count(Device device) const {
        if (device == Device::Lidar) return lidarStream ? lidarStream->Count() : 0;
        if (device == Device::Map) return mapStream ? mapStream->Count() : 0;
        return cameraStreams.empty() ? 0 : cameraStreams[0]->Count();
    }

private:
    void Work() {
        for (;;) {
            Frame frame;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return finishing || !queue.empty(); });
                if (queue.empty()) return;
                frame = std::move(queue.front());
                queue.pop_front();
            }
            try {
                Write(frame);
            } catch (const std::exception& e) {
                if (failure.empty()) failure = e.what();
            }
        }
    }

    void Write(const Frame& frame) {
        switch (frame.device) {
            case Device::Lidar: {
                if (!lidarStream) lidarStream = std::make_unique<StreamWriter>(root / "velodyne_points", ".bin");
                const std::string path = lidarStream->NextPath();
                std::ofstream file(path, std::ios::binary);
                file.write(reinterpret_cast<const char*>(frame.buffers[0].data()),
                           static_cast<std::streamsize>(frame.buffers[0].size()));
                if (!file.flush()) throw std::runtime_error("cannot write \"" + path + "\"");
                lidarStream->Written(frame.time);
                break;
            }
            case Device::Camera:
                for (size_t i = cameraStreams.size(); i < frame.buffers.size(); ++i) {
                    char name[32];
                    std::snprintf(name, sizeof name, "image_%02d", i < cameraNumbers.size() ? cameraNumbers[i] : 0);
                    cameraStreams.push_back(std::make_unique<StreamWriter>(root / name, ".png"));
                }
                for (size_t i = 0; i < cameraStreams.size(); ++i) {
                    const std::string path = cameraStreams[i]->NextPath();
                    const cv::Mat image = DecodeCameraPayload(frame.buffers[i].data(), width, height);
                    if (!cv::imwrite(path, image, {cv::IMWRITE_PNG_COMPRESSION, 1})) {
                        throw std::runtime_error("cannot write \"" + path + "\"");
                    }
                    cameraStreams[i]->Written(frame.time);
                }
                break;
            case Device::Map: {
                if (!mapStream) mapStream = std::make_unique<StreamWriter>(root / "oxts", ".txt");
                const std::string path = mapStream->NextPath();
                VehicleMetadata record;
                std::memcpy(&record, frame.buffers[0].data(), sizeof record);
                std::ofstream file(path);
                file << OxtsFromMetadata(record) << "\n";
                if (!file.flush()) throw std::runtime_error("cannot write \"" + path + "\"");
                mapStream->Written(frame.time);
                break;
            }
        }
    }

    fs::path root;
    int width;
    int height;
    std::vector<int> cameraNumbers;  // camera device i goes to image_NN, NN its number
    std::unique_ptr<StreamWriter> lidarStream;
    std::vector<std::unique_ptr<StreamWriter>> cameraStreams;
    std::unique_ptr<StreamWriter> mapStream;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Frame> queue;
    bool finishing = false;
    std::string failure;
    std::thread worker;
};

// A device the configuration gives buffer pairs, read like the viewer reads it.
struct PolledDevice {
    Device device;
    std::unique_ptr<SHMManager> reader;
    size_t pairs;
    uint64_t bufferBytes;
};

KittiTime Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool HoldsRecording(const fs::path& root) {
    std::error_code error;
    for (const char* name : {"velodyne_points", "oxts", "calib_cam_to_cam.txt"}) {
        if (fs::exists(root / name, error)) return true;
    }
    return !KittiImageFolders(root.string()).empty();
}

}  // namespace

int RunRecording(const FeedOptions& options) {
    const std::unique_ptr<ArgsParser> config = ReadFeedConfig(options.configPath);
    if (!config) return 1;
    const fs::path root(options.recordFolder);
    if (HoldsRecording(root)) {
        std::cerr << "korvane-feed: \"" << options.recordFolder
                  << "\" already holds a recording; choose an empty or new folder" << std::endl;
        return 1;
    }
    std::vector<PolledDevice> devices;
    auto add = [&devices](Device device, const DeviceConfig& names, uint64_t bytes, const char* what) {
        if (names.bufferPairs.empty()) {
            std::cerr << "korvane-feed: " << what << " not recorded: the configuration names no buffer pair"
                      << std::endl;
            return;
        }
        devices.push_back({device, std::make_unique<SHMManager>(names.flagName, names.bufferPairs, bytes),
                           device == Device::Camera ? names.bufferPairs.size() : 1, bytes});
    };
    add(Device::Lidar, config->lidar, LidarFrameBytes(config->lidarPoints), "LiDAR");
    add(Device::Camera, config->camera, kCameraBufferBytes, "camera");
    add(Device::Map, config->map, kVehicleMetadataBytes, "map");

    std::vector<int> cameraNumbers;
    try {
        cameraNumbers = RecordedCameraNumbers(*config);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: " << e.what() << std::endl;
        return 1;
    }
    std::unique_ptr<RecordingWriter> writer;
    try {
        writer = std::make_unique<RecordingWriter>(root, config->imageWidth, config->imageHeight, cameraNumbers);
        WriteRecordingCalibration(root, *config, cameraNumbers);
    } catch (const std::exception& e) {
        std::cerr << "korvane-feed: cannot record into \"" << options.recordFolder << "\": " << e.what() << std::endl;
        return 1;
    }
    InstallStopSignals();
    std::cout << "korvane-feed: recording into " << options.recordFolder << " until SIGINT or SIGTERM" << std::endl;
    std::vector<uint64_t> seen(devices.size(), 0);
    bool done = false;
    while (!StopRequested() && !done) {
        for (size_t d = 0; d < devices.size(); ++d) {
            PolledDevice& device = devices[d];
            if (!device.reader->FlagChanged()) continue;
            Frame frame{device.device, Now(), {}};
            for (size_t pair = 0; pair < device.pairs; ++pair) {
                frame.buffers.emplace_back(device.bufferBytes, 0);
                device.reader->ReadBuffer(frame.buffers.back().data(), static_cast<int32_t>(pair));
            }
            writer->Add(std::move(frame));
            done = done || (options.frames > 0 && ++seen[d] >= options.frames);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string failure = writer->Finish();
    std::cout << "korvane-feed: recorded " << writer->Count(Device::Lidar) << " LiDAR frames, "
              << writer->Count(Device::Camera) << " camera frames, " << writer->Count(Device::Map) << " positions into "
              << options.recordFolder << std::endl;
    if (!failure.empty()) {
        std::cerr << "korvane-feed: recording incomplete: " << failure << std::endl;
        return 1;
    }
    return 0;
}
