#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "formats/DeviceConfig.h"

// Shared-memory objects a test made, by their configured names; removed on destruction.
class ShmObjects {
public:
    ShmObjects() = default;
    ~ShmObjects();
    ShmObjects(const ShmObjects&) = delete;
    ShmObjects& operator=(const ShmObjects&) = delete;

    // A fresh unique name that this holder removes at the end.
    std::wstring Name(const std::string& stem);
    // A device of fresh names: "<stem>_flag" and "<stem>_0", "<stem>_1" for every pair.
    DeviceConfig Device(const std::string& stem, size_t pairs = 1);

private:
    std::vector<std::wstring> names;
};

// True when /dev/shm holds an object of this configured (ASCII) name.
bool ShmExists(const std::wstring& name);
// Size in bytes of that object, -1 when there is none.
long long ShmSize(const std::wstring& name);
