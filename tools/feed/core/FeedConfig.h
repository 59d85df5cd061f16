#pragma once
#include <memory>
#include <string>

#include "config/ArgsParser.h"

// The viewer configuration at `path`, read as the viewer reads it; null after printing
// the reason on standard error.
std::unique_ptr<ArgsParser> ReadFeedConfig(const std::string& path);
