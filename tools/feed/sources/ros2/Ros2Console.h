#pragma once
#include <mutex>
#include <ostream>
#include <string>

#include "shm/RepeatedLines.h"

// Where the ROS 2 source's lines go, whole, from the threads that read its topics: news
// (publishers found, a resize) on `out`, refused messages through `faults`, which prints
// a fault the first time and summarises its repeats.
class Ros2Console {
public:
    Ros2Console(std::ostream& out, RepeatedLines& faults) : out(out), faults(faults) {}

    void Line(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        out << line << std::endl;
    }
    void Fault(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        faults.Report(line);
    }

private:
    std::ostream& out;
    RepeatedLines& faults;
    std::mutex mutex;
};
