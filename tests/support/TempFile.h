#pragma once
#include <string>

// A file under /tmp holding the given bytes, removed on destruction.
class TempFile {
public:
    TempFile(const std::string& contents, const std::string& suffix = "");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path; }

private:
    std::string path;
};
