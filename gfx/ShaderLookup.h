#pragma once
#include <string>
#include <vector>

// Where the file of a shader named "shaders/<file>" is read from, so that the
// viewer runs from any working directory and installed. With KORVANE_SHADER_DIR
// set, only <that folder>/<file>. Otherwise the first file that exists of:
// shaders/<file> under the working directory, shaders/<file> next to the
// executable, and <file> in the installed data folder.
struct ShaderLookup {
    std::string path;                // empty when no candidate exists
    std::vector<std::string> tried;  // every candidate, in order
};

ShaderLookup FindShaderFile(const std::string& name);
