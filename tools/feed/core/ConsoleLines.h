#pragma once
#include <iostream>
#include <mutex>
#include <string>

// Whole lines on standard output and standard error from sources on several threads,
// never torn into each other.
class ConsoleLines {
public:
    ConsoleLines(std::ostream& out = std::cout, std::ostream& err = std::cerr) : out(out), err(err) {}
    void Out(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        out << line << std::endl;
    }
    void Err(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        err << line << std::endl;
    }

private:
    std::mutex mutex;
    std::ostream& out;
    std::ostream& err;
};
