#pragma once
#include <string>

// The whole of a file the feed reads. It is opened without blocking and read only when
// it is a regular file, so that a FIFO, a device or a folder planted among the inputs
// cannot hang or flood the feed. Throws std::runtime_error
// "cannot read <what> "<path>": <why>".
std::string ReadRegularFile(const std::string& path, const std::string& what);
