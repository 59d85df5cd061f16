/*
 * Streams camera images from shared memory into two GL texture arrays, one shown while the other
 * is filled. With a shared context a worker thread polls, copies and uploads; without one, Take
 * does that work on the calling thread. The flag `ready` says whose turn it is: while false the
 * thread may write the back set, and once true it leaves both sets alone until Take has swapped
 * them. Fences order the GPU work between the contexts: `uploaded` holds draws back until the
 * upload is done, `released` holds the next upload back until the old draws are.
 */
#include "panorama/ImageStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "formats/CameraImageFormat.h"
#include "panorama/RgbaRows.h"

namespace {

// How often the thread looks at the flag: well under a frame.
constexpr std::chrono::milliseconds kPollInterval(1);
// Rows per texture call: each holds GL's texture lock, which the frame's draws wait for.
constexpr int32_t kRowsPerUpload = 16;

void CreateArray(const Texture& texture, int32_t width, int32_t height, int32_t layers) {
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture.Name());
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, width, height, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Coordinates outside 0 to 1 sample the transparent border instead of smearing the edge pixels
    // outwards.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BORDER_COLOR, transparent);
}

// Waits on this thread until the fence has passed, then deletes it.
void Pass(GLsync fence) {
    if (fence == nullptr) return;
    // The timeout is in nanoseconds, so each turn waits up to 0.1 s. An error ends the loop as
    // well as a signal.
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 100000000) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence);
}

}  // namespace

ImageStream::ImageStream(std::unique_ptr<SHMManager> memory, int32_t cameraCount, int32_t width, int32_t height,
                         uint64_t bufferSize, std::unique_ptr<SharedGlContext> sharedContext)
    : memory(std::move(memory)), cameraCount(cameraCount), width(width), height(height) {
    for (int set = 0; set < 2; ++set) {
        CreateArray(textures[set], width, height, cameraCount);
        for (int32_t i = 0; i < cameraCount; ++i) images[set].emplace_back(bufferSize);
        read[set].assign(cameraCount, false);
    }
    // Holds all layers at 4 bytes a pixel: three cameras of 640 x 480 need 3,686,400 bytes.
    pixels.Upload(GL_PIXEL_UNPACK_BUFFER, static_cast<uint64_t>(width) * height * 4 * cameraCount, nullptr,
                  GL_STREAM_DRAW);
    // Left bound, it would make later texture uploads take their pointers as offsets into this
    // buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (this->memory && cameraCount > 0 && sharedContext) {
        context = std::move(sharedContext);
        // The arrays must exist for the other context before it writes them.
        glFinish();
        worker = std::thread([this] { Run(); });
    }
}

ImageStream::~ImageStream() {
    if (worker.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        worker.join();
    }
    // Only after the join, since the thread may store a new fence until then. Fences already
    // consumed were exchanged for null, so none is deleted twice.
    if (uploaded != nullptr) glDeleteSync(uploaded);
    if (released != nullptr) glDeleteSync(released);
    context.reset();
}

bool ImageStream::Take() {
    if (!memory) return false;
    if (Streaming() && ContextRefused()) {
        // The thread could not make its context current: the frame fills from now on.
        worker.join();
        context.reset();
    }
    if (!Streaming()) {
        if (!Fill()) return false;
        // Upload and draws share one context here, whose command order suffices without the fence.
        if (uploaded != nullptr) glDeleteSync(uploaded);
        uploaded = nullptr;
        front = 1 - front;
        return true;
    }
    GLsync fence = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!ready) return false;
        fence = std::exchange(uploaded, nullptr);
    }
    // The thread's upload reaches this context's draws from here on.
    glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
    // The wait above is queued in GL and does not block this thread; GL keeps the deleted fence
    // until that wait has ended.
    glDeleteSync(fence);
    // Needs no lock: the thread reads `front` only inside Fill, which it does not enter while
    // `ready` is true.
    front = 1 - front;
    // The array shown until now goes back once the draws already made with it are done.
    GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // The thread waits for this fence from another context, and the flush bit in Pass does not
    // push out commands queued in this one.
    glFlush();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Set under the same lock as `ready`, so the thread cannot see its turn come without the
        // fence it must wait for first.
        released = done;
        ready = false;
    }
    wake.notify_all();
    return true;
}

bool ImageStream::ContextRefused() {
    const std::lock_guard<std::mutex> lock(mutex);
    return contextRefused;
}

void ImageStream::Run() {
    if (!context->MakeCurrent()) {
        context->Release();
        const std::lock_guard<std::mutex> lock(mutex);
        contextRefused = true;
        return;
    }
    for (;;) {
        GLsync giveBack = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // An interruptible sleep: `stop` ends it at once, otherwise the poll interval passes.
            wake.wait_for(lock, kPollInterval, [this] { return stop; });
            if (stop) break;
            // The finished set has not been taken yet, and another fill would overwrite it.
            if (ready) continue;
            giveBack = std::exchange(released, nullptr);
        }
        // Done outside the lock, as it can last until the GPU has finished the old draws, and Take
        // needs the mutex meanwhile.
        Pass(giveBack);
        if (Fill()) {
            const std::lock_guard<std::mutex> lock(mutex);
            ready = true;
        }
    }
    context->Release();
}

bool ImageStream::Fill() {
    if (!memory->FlagChanged()) return false;
    const int back = 1 - front;
    for (int32_t i = 0; i < cameraCount; ++i) {
        // The back image dates from before the shown one, so on failure it is replaced by a copy
        // rather than left as it is.
        read[back][i] = memory->ReadBuffer(images[back][i], i);
        // A failed read leaves the camera's image as it was shown.
        if (!read[back][i]) std::memcpy(images[back][i].data(), images[front][i].data(), images[back][i].size());
    }
    Upload(back);
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Submits the upload and its fence now, as Take's wait in the other context cannot flush them.
    glFlush();
    const std::lock_guard<std::mutex> lock(mutex);
    uploaded = fence;
    return true;
}

void ImageStream::Upload(int32_t back) {
    const size_t layerBytes = static_cast<size_t>(width) * height * 4;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixels.Name());
    // Invalidating lets the driver hand out fresh storage instead of waiting for an earlier
    // transfer to finish reading.
    auto* rgba = static_cast<uint8_t*>(glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, layerBytes * cameraCount,
                                                        GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    if (rgba != nullptr) {
        for (int32_t i = 0; i < cameraCount; ++i)
            BgrRowsToRgba(images[back][i].data() + kCameraHeaderBytes, width, height, rgba + i * layerBytes);
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glBindTexture(GL_TEXTURE_2D_ARRAY, textures[back].Name());
        for (int32_t i = 0; i < cameraCount; ++i) {
            // An image of 100 rows takes six calls of 16 rows and a last one of 4.
            for (int32_t y = 0; y < height; y += kRowsPerUpload) {
                // With an unpack buffer bound, the pointer argument is a byte offset into that
                // buffer.
                const size_t offset = i * layerBytes + static_cast<size_t>(y) * width * 4;
                glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, y, i, width, std::min(kRowsPerUpload, height - y), 1,
                                GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<const void*>(offset));
            }
        }
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}
