#pragma once
#include <GL/glew.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "gfx/GlHolders.h"
#include "gfx/SharedGlContext.h"
#include "shm/FrameBuffer.h"
#include "shm/SHMManager.h"

// The cameras' images on their way from shared memory into a 2D array texture (a layer
// per camera, RGBA), off the frame's critical path. Two arrays and two sets of copies:
// the frame samples one while the other is filled. Filling it polls the flag, copies the
// images, turns their rows into RGBA in a pixel buffer and uploads from there; with a
// shared context a thread of its own does this (the frame only swaps arrays once the
// upload's fence has passed), without one Take does it. Needs a current GL context
// from construction to destruction.
class ImageStream {
public:
    ImageStream(std::unique_ptr<SHMManager> memory, int32_t cameraCount, int32_t width, int32_t height,
                uint64_t bufferSize, std::unique_ptr<SharedGlContext> context);
    ~ImageStream();
    ImageStream(const ImageStream&) = delete;
    ImageStream& operator=(const ImageStream&) = delete;

    // Frame thread, once per frame: true when a new set of images is shown from now on.
    bool Take();
    // The array the frame samples.
    GLuint Textures() const { return textures[front].Name(); }
    // Camera i's payload (header and rows) in the array the frame samples.
    const shm::FrameBuffer& Image(int32_t camera) const { return images[front][camera]; }
    // Whether camera i's copy in the set last taken was read (else it is the one before).
    bool ImageRead(int32_t camera) const { return read[front][camera]; }
    // Whether a thread of its own fills the arrays.
    bool Streaming() const { return worker.joinable(); }

private:
    void Run();
    bool ContextRefused();
    // Reads, converts and uploads into the back array if the flag changed; true if it did.
    bool Fill();
    void Upload(int32_t back);

    std::unique_ptr<SHMManager> memory;
    int32_t cameraCount;
    int32_t width;
    int32_t height;
    std::array<Texture, 2> textures;
    std::array<std::vector<shm::FrameBuffer>, 2> images;
    std::array<std::vector<bool>, 2> read;
    GpuBuffer pixels;
    int front = 0;
    std::unique_ptr<SharedGlContext> context;

    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex: the back set is filled and `uploaded` passes once it is in GL.
    bool ready = false;
    GLsync uploaded = nullptr;
    // Guarded by mutex: passes once the frame has done with the array it gave back.
    GLsync released = nullptr;
    bool stop = false;
    bool contextRefused = false;
    std::thread worker;
};
