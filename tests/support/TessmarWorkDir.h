#pragma once
#include <string>
#include <vector>

// tessmar reads its map extract from a fixed relative path, its shaders from
// shaders/ and its metadata from fixed shared-memory names. This runs it in a
// temporary working directory that holds the first two (as links to the project's
// shaders and an extract of the shared test data), in a mount namespace of its own
// where /dev/shm is a fresh directory: the fixed names cannot meet another run's.
// Every shared-memory object the program makes lands in that directory. Both
// directories are removed with the object.
class TessmarWorkDir {
public:
    explicit TessmarWorkDir(const std::string& extract = "osm/liechtenstein-2013-08-03.osm.pbf");
    ~TessmarWorkDir();
    TessmarWorkDir(const TessmarWorkDir&) = delete;
    TessmarWorkDir& operator=(const TessmarWorkDir&) = delete;

    // The command line that runs the program with its arguments inside the directory.
    std::vector<std::string> Command(const std::vector<std::string>& programAndArgs) const;
    // True when the program made a shared-memory object of that name.
    bool HoldsObject(const std::wstring& name) const;

private:
    const std::string extractPath;  // resolved first: a missing data folder fails before anything is made
    const std::string path;
    const std::string shmPath;
};
