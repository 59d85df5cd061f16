#pragma once
#include <string>

// What the command line asks for, decided before any window or context exists.
enum class CommandLineRequest { kRun, kView, kHelp, kVersion, kNoConfiguration };

// Only the first argument counts, as for the configuration path.
CommandLineRequest ReadCommandLine(int argc, const char* const argv[]);

// "Usage: korvane CONFIG.json" and a pointer to --help.
std::string UsageLine();
// The usage line, the options, the keys and where the shaders are looked up, without a last line end.
std::string HelpText();
// "korvane 0.1.0".
std::string VersionLine();
