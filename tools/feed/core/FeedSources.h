#pragma once
#include <memory>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/core/FeedSource.h"

// The sources the command line asks for, in publishing order; each sets up only its own
// device group. Throws std::runtime_error on unreadable input, before anything is published.
std::vector<std::unique_ptr<FeedSource>> MakeFeedSources(const FeedOptions& options, const ArgsParser& config);
