/*
 * Passes a job to one background thread and its result back through two optional slots under a
 * single mutex. Start fills the job slot and wakes Run, which empties it, works unlocked and fills
 * the result slot for TakeResult. One condition variable serves both directions, so each waiter
 * tests its own predicate.
 */
#include "panorama/EstimationWorker.h"

#include <exception>
#include <string>

// The thread is the last member declared, so the mutex, slots and flags exist before Run uses
// them.
EstimationWorker::EstimationWorker() : thread([this] { Run(); }) {}

EstimationWorker::~EstimationWorker() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

bool EstimationWorker::Busy() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return job || running || result;
}

void EstimationWorker::Start(Job next) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        job = std::move(next);
    }
    changed.notify_all();
}

std::optional<EstimationResult> EstimationWorker::TakeResult() {
    const std::lock_guard<std::mutex> lock(mutex);
    std::optional<EstimationResult> taken = std::move(result);
    result.reset();
    return taken;
}

void EstimationWorker::WaitUntilFinished() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !job && !running; });
}

void EstimationWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || job; });
        // Tested before the job, so one still pending at destruction is dropped without being run.
        if (stopping) return;
        Job current = std::move(*job);
        job.reset();
        running = true;
        lock.unlock();
        EstimationResult finished;
        try {
            finished = current();
        } catch (const std::exception& error) {
            // The result keeps ok at false, and the error reaches the frame thread as an ordinary
            // line.
            finished.lines = {std::string("PANORAMA ESTIMATION FAILED! (") + error.what() + ")"};
        }
        lock.lock();
        running = false;
        result = std::move(finished);
        changed.notify_all();
    }
}
