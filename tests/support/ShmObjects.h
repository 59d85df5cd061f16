#pragma once
#include <string>
#include <vector>

// Shared-memory objects a test made, by their configured names; removed on destruction.
class ShmObjects {
public:
    ShmObjects() = default;
    ~ShmObjects();
    ShmObjects(const ShmObjects&) = delete;
    ShmObjects& operator=(const ShmObjects&) = delete;

    // A fresh unique name that this holder removes at the end.
    std::wstring Name(const std::string& stem);

private:
    std::vector<std::wstring> names;
};

// True when /dev/shm holds an object of this configured (ASCII) name.
bool ShmExists(const std::wstring& name);
// Size in bytes of that object, -1 when there is none.
long long ShmSize(const std::wstring& name);
