#pragma once
#include <string>

// Why a video device path cannot be opened for reading ("no such file", "not a device",
// the open's own error); empty when it opens. It says nothing of whether V4L2 takes it.
std::string VideoDeviceFault(const std::string& path);
