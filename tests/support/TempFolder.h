#pragma once
#include <string>

// An empty folder under /tmp, removed with everything in it on destruction.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path; }
    // Writes `contents` to the relative path inside, making the folders on the way.
    std::string Write(const std::string& relative, const std::string& contents) const;

private:
    std::string path;
};
