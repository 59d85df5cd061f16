#pragma once
#include "console/Console.h"

// `korvane view FILE... [--map EXTRACT] [--camera IMAGE]... [--positions FILE]`: writes a
// configuration with fresh shared-memory names, starts korvane-feed on the files and the
// viewer on the configuration, and at the end stops the feed and removes the names and
// the file. Returns the exit code.
int RunViewCommand(int argc, const char* const argv[], const Console& console);
