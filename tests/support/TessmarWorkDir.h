#pragma once
#include <string>
#include <vector>

// tessmar reads its map extract from a fixed relative path and its shaders from
// shaders/: a temporary working directory that holds both (as links to the
// project's shaders and a real extract), removed with the object. The fixed
// metadata objects tessmar creates are removed too, unless they existed before.
class TessmarWorkDir {
public:
    explicit TessmarWorkDir(const std::string& extract = "../shared/data/osm/liechtenstein-2013-08-03.osm.pbf");
    ~TessmarWorkDir();
    TessmarWorkDir(const TessmarWorkDir&) = delete;
    TessmarWorkDir& operator=(const TessmarWorkDir&) = delete;

    // The command line that runs the program with its arguments inside the directory.
    std::vector<std::string> Command(const std::vector<std::string>& programAndArgs) const;

    const std::string path;

private:
    std::vector<std::string> metadataToRemove;
};
