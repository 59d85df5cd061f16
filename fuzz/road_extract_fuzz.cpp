// The road extraction on arbitrary small extracts, as XML when the input starts like XML
// and as PBF otherwise. A bad extract must end with an exception, never with a crash or a
// sanitizer report; a good one must give one colour and one width per polyline.
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>

#include "roadmap/RoadExtract.h"

namespace {

// A file under /tmp with the suffix that selects the format, made once per run.
std::string MakeFile(const char* suffix) {
    std::string pattern = std::string("/tmp/korvane-fuzz-XXXXXX") + suffix;
    const int fd = mkstemps(pattern.data(), static_cast<int>(std::string(suffix).size()));
    if (fd < 0) std::abort();
    close(fd);
    return pattern;
}

// The descriptors open now. libosmium 2.19 leaves the input file's descriptor open when
// a PBF extract fails to parse; the harness closes what an input left behind so that a
// long run does not end for want of descriptors.
std::set<int> OpenDescriptors() {
    std::set<int> open;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') open.insert(std::atoi(entry->d_name));
        }
        closedir(dir);
    }
    return open;
}

struct Files {
    std::string xml = MakeFile(".osm");
    std::string pbf = MakeFile(".osm.pbf");
    ~Files() {
        unlink(xml.c_str());
        unlink(pbf.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Files files;
    const std::string& path = (size > 0 && data[0] == '<') ? files.xml : files.pbf;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return 0;
    const std::set<int> before = OpenDescriptors();
    try {
        const RoadExtract extract = ExtractRoads(path);
        if (extract.widths.size() != extract.WayCount() || extract.pointStarts.size() != extract.WayCount() + 1 ||
            extract.pointStarts.back() != extract.points.size()) {
            std::abort();
        }
    } catch (const std::exception&) {
    }
    for (int fd : OpenDescriptors()) {
        if (!before.count(fd)) close(fd);
    }
    return 0;
}
