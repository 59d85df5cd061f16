/*
 * Hands out shared-memory names, unlinks them at the end, and looks up such objects as files under
 * /dev/shm. Names are narrowed character by character, which keeps only ASCII intact.
 */
#include "support/ShmObjects.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include "support/UniqueName.h"

namespace {
std::string Path(const std::wstring& name) {
    return "/dev/shm/" + std::string(name.begin(), name.end());
}
}  // namespace

ShmObjects::~ShmObjects() {
    // A name whose object was never created makes shm_unlink fail, which is ignored.
    for (const auto& name : names) shm_unlink(("/" + std::string(name.begin(), name.end())).c_str());
}

std::wstring ShmObjects::Name(const std::string& stem) {
    names.push_back(UniqueWideName(stem));
    return names.back();
}

DeviceConfig ShmObjects::Device(const std::string& stem, size_t pairs) {
    DeviceConfig device;
    device.flagName = Name(stem + "_flag");
    // Pairs share the same two stems, so telling them apart rests on UniqueWideName.
    for (size_t i = 0; i < pairs; ++i) device.bufferPairs.emplace_back(Name(stem + "_0"), Name(stem + "_1"));
    return device;
}

bool ShmExists(const std::wstring& name) {
    return ShmSize(name) >= 0;
}

long long ShmSize(const std::wstring& name) {
    struct stat status {};
    if (stat(Path(name).c_str(), &status) != 0) return -1;
    return static_cast<long long>(status.st_size);
}
