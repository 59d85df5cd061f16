#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "panorama/EstimationResult.h"

// Runs one estimation at a time on a thread of its own, so that the frame loop goes on
// drawing meanwhile. The job owns everything it reads; the result waits here until the
// frame thread takes it. Destruction waits for a running job and drops its result.
class EstimationWorker {
public:
    using Job = std::function<EstimationResult()>;

    EstimationWorker();
    ~EstimationWorker();
    EstimationWorker(const EstimationWorker&) = delete;
    EstimationWorker& operator=(const EstimationWorker&) = delete;

    // True from Start until its result has been taken.
    bool Busy() const;
    // Starts `job`; only when not Busy.
    void Start(Job job);
    // The finished job's result, once.
    std::optional<EstimationResult> TakeResult();
    // Blocks until the started job has finished (its result not yet taken).
    void WaitUntilFinished();

private:
    void Run();

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> job;
    std::optional<EstimationResult> result;
    bool running = false;
    bool stopping = false;
    std::thread thread;
};
