#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/feed/record/StreamWriter.h"

enum class RecordedDevice { Lidar, Camera, Map };

// What the recorder read of one device at one flip.
struct RecordedFrame {
    RecordedDevice device;
    KittiTime time;
    std::vector<std::vector<uint8_t>> buffers;  // one per pair read (per camera)
};

// Encodes and writes frames on a pool of threads, so that polling keeps up with the
// producer while PNG files are compressed. Each stream's frames wait in the queue up to
// `streamBytes`: a stream whose frame finds no room cannot keep up and is stopped there,
// as is a stream whose file or time cannot be written; each says so at once, and the
// other streams go on.
class RecordingWriter {
public:
    // A stream's folder is made at its first frame: a device that publishes nothing leaves none.
    // Camera device i goes to image_NN, NN being cameraNumbers[i] (0 when it has none).
    RecordingWriter(const std::filesystem::path& root, int width, int height, std::vector<int> cameraNumbers,
                    size_t threads, uint64_t streamBytes, StreamWriter::Reporter report);
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    void Add(RecordedFrame frame);
    // Writes what is queued, then stops the threads; the failure of every stream that stopped.
    std::vector<std::string> Finish();
    // Frames recorded whole; for the cameras, those of the camera with the fewest.
    size_t Count(RecordedDevice device) const;

private:
    struct Job {
        StreamWriter* stream;
        size_t frame;
        KittiTime time;
        RecordedDevice device;
        std::vector<uint8_t> bytes;
    };
    StreamWriter* Stream(RecordedDevice device, size_t camera);
    void Work();
    std::string Encode(const Job& job) const;

    std::filesystem::path root;
    int width;
    int height;
    std::vector<int> cameraNumbers;
    uint64_t streamBytes;
    StreamWriter::Reporter report;
    std::unique_ptr<StreamWriter> lidarStream;
    std::vector<std::unique_ptr<StreamWriter>> cameraStreams;
    std::unique_ptr<StreamWriter> mapStream;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    std::map<const StreamWriter*, uint64_t> heldBytes;  // of frames queued or being written
    bool finishing = false;
    std::vector<std::thread> workers;
};
