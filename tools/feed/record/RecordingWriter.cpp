/*
 * Turns recorded buffers into files on a team of worker threads. Add gives each buffer a frame
 * number in its stream and queues it; a worker takes it, encodes it by device and writes it
 * through the StreamWriter. The mutex guards the queue, the byte counts and the finishing flag.
 * Streams are created on the thread that calls Add, and Finish must have joined the workers before
 * failures are read.
 */
#include "tools/feed/record/RecordingWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formats/VehicleMetadata.h"
#include "tools/feed/core/CameraPayload.h"
#include "tools/feed/record/FastPng.h"
#include "tools/feed/sources/kitti/OxtsRecord.h"

namespace fs = std::filesystem;

RecordingWriter::RecordingWriter(const fs::path& root, int width, int height, std::vector<int> cameraNumbers,
                                 size_t threads, uint64_t streamBytes, StreamWriter::Reporter report)
    : root(root),
      width(width),
      height(height),
      cameraNumbers(std::move(cameraNumbers)),
      streamBytes(streamBytes),
      report(std::move(report)) {
    fs::create_directories(root);
    // At least one worker, or queued frames would never be written.
    for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) workers.emplace_back([this] { Work(); });
}

RecordingWriter::~RecordingWriter() {
    Finish();
}

// Opens a stream at its first frame, so a device that delivers nothing gets no StreamWriter. No
// lock is taken: workers use the pointers kept in their jobs, and those stay valid when
// cameraStreams grows because each StreamWriter is held by its own unique_ptr.
StreamWriter* RecordingWriter::Stream(RecordedDevice device, size_t camera) {
    switch (device) {
        case RecordedDevice::Lidar:
            if (!lidarStream) {
                lidarStream =
                    std::make_unique<StreamWriter>(root / "velodyne_points", "velodyne_points", ".bin", report);
            }
            return lidarStream.get();
        case RecordedDevice::Camera:
            // Cameras are opened in order up to the one asked for, so that the index in the vector
            // is the camera's index.
            while (cameraStreams.size() <= camera) {
                char name[32];
                const size_t device = cameraStreams.size();
                std::snprintf(name, sizeof name, "image_%02d",
                              device < cameraNumbers.size() ? cameraNumbers[device] : 0);
                cameraStreams.push_back(std::make_unique<StreamWriter>(root / name, name, ".png", report));
            }
            return cameraStreams[camera].get();
        case RecordedDevice::Map:
            if (!mapStream) mapStream = std::make_unique<StreamWriter>(root / "oxts", "oxts", ".txt", report);
            return mapStream.get();
    }
    return nullptr;
}

void RecordingWriter::Add(RecordedFrame frame) {
    for (size_t i = 0; i < frame.buffers.size(); ++i) {
        StreamWriter* stream = Stream(frame.device, i);
        // The number is taken here, in order of arrival, and travels with the job, since several
        // workers may finish the frames of one stream out of order. Without a number the buffer is
        // dropped.
        const std::optional<size_t> index = stream->Reserve();
        if (!index) continue;
        const uint64_t bytes = frame.buffers[i].size();
        std::unique_lock<std::mutex> lock(mutex);
        uint64_t& held = heldBytes[stream];
        // A frame that exactly fills the limit still fits: with a limit of 100 and 60 held, 40
        // bytes are queued and 41 stop the stream. The other streams go on, as each has its own
        // count.
        if (held + bytes > streamBytes) {
            const std::string why =
                "the encoders cannot keep up (" + std::to_string(held) + " bytes of its frames wait to be written)";
            // Released first, so that stopping the stream does not hold up the workers.
            lock.unlock();
            stream->Stop(*index, why);
            continue;
        }
        held += bytes;
        queue.push_back({stream, *index, frame.time, frame.device, std::move(frame.buffers[i])});
        wake.notify_one();
    }
}

// May be called again, as the destructor does after an explicit call: joined workers are skipped
// and the failures are gathered afresh.
std::vector<std::string> RecordingWriter::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
    }
    wake.notify_all();
    for (auto& worker : workers) {
        if (worker.joinable()) worker.join();
    }
    std::vector<std::string> failures;
    auto add = [&failures](const StreamWriter* stream) {
        if (stream && !stream->Failure().empty()) failures.push_back(stream->Failure());
    };
    add(lidarStream.get());
    for (const auto& stream : cameraStreams) add(stream.get());
    add(mapStream.get());
    return failures;
}

size_t RecordingWriter::Count(RecordedDevice device) const {
    if (device == RecordedDevice::Lidar) return lidarStream ? lidarStream->Count() : 0;
    if (device == RecordedDevice::Map) return mapStream ? mapStream->Count() : 0;
    // Cameras count as complete sets, so the camera with the fewest frames decides: 10, 10 and 9
    // give 9. SIZE_MAX is only the start of the minimum.
    size_t fewest = cameraStreams.empty() ? 0 : SIZE_MAX;
    for (const auto& stream : cameraStreams) fewest = std::min(fewest, stream->Count());
    return fewest;
}

void RecordingWriter::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return finishing || !queue.empty(); });
            // An empty queue here means finishing; while jobs remain the workers go on, so frames
            // queued before Finish are still handled.
            if (queue.empty()) return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        std::string bytes;
        try {
            bytes = Encode(job);
        } catch (const std::exception& e) {
            // `bytes` stays empty after a failure, which skips the write below, but the job's
            // bytes are still given back.
            job.stream->Stop(job.frame, std::string("cannot encode the frame: ") + e.what());
        }
        if (!bytes.empty()) job.stream->Write(job.frame, job.time, bytes);
        std::lock_guard<std::mutex> lock(mutex);
        // Given back only after the write, so frames being encoded count towards the limit as well
        // as those in the queue.
        heldBytes[job.stream] -= job.bytes.size();
    }
}

std::string RecordingWriter::Encode(const Job& job) const {
    switch (job.device) {
        case RecordedDevice::Lidar:
            return std::string(job.bytes.begin(), job.bytes.end());
        case RecordedDevice::Camera: {
            return FastPng(DecodeCameraPayload(job.bytes.data(), width, height));
        }
        case RecordedDevice::Map: {
            VehicleMetadata record;
            // Copied rather than cast, as the byte buffer is not a VehicleMetadata object; it must
            // hold at least sizeof record bytes.
            std::memcpy(&record, job.bytes.data(), sizeof record);
            return OxtsFromMetadata(record) + "\n";
        }
    }
    return {};
}
