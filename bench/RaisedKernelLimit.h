#pragma once
#include <fstream>
#include <string>

// A kernel limit under /proc/sys raised to at least `value` for the holder's lifetime
// and put back as it was by the destructor; a limit already that high is left alone.
class RaisedKernelLimit {
public:
    RaisedKernelLimit(const std::string& path, long value) : path(path) {
        std::ifstream(path) >> old;
        if (old >= value) return;
        std::ofstream(path) << value;
        long now = 0;
        std::ifstream(path) >> now;
        raised = now >= value;
    }
    ~RaisedKernelLimit() {
        if (raised) std::ofstream(path) << old;
    }
    RaisedKernelLimit(const RaisedKernelLimit&) = delete;
    RaisedKernelLimit& operator=(const RaisedKernelLimit&) = delete;

    bool Raised() const { return raised; }
    long Old() const { return old; }

private:
    std::string path;
    long old = 0;
    bool raised = false;
};
