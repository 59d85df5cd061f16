#pragma once
#include <string>

// An empty directory under /tmp, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path; }
    // Writes `contents` to the relative path inside, making the folders on the way; the full path.
    std::string Write(const std::string& relative, const std::string& contents) const;

private:
    std::string path;
};
