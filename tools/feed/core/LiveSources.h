#pragma once
#include <memory>
#include <vector>

#include "config/ArgsParser.h"
#include "tools/feed/core/ConsoleLines.h"
#include "tools/feed/core/FeedOptions.h"
#include "tools/feed/core/LiveSource.h"

// The live sources the command line asks for. One that cannot be set up (a port in use,
// a missing device) is told on `console` and left out; the others go on.
std::vector<std::unique_ptr<LiveSource>> MakeLiveSources(const FeedOptions& options, const ArgsParser& config,
                                                         ConsoleLines& console);