/*
 * Creates a private directory with mkdtemp, fills it on request and deletes the whole tree at the
 * end.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/UniqueName.h"

TempDir::TempDir() {
    std::string pattern = "/tmp/" + UniqueName("dir") + "-XXXXXX";
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& contents) const {
    const std::filesystem::path file = std::filesystem::path(path) / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the contents are written out
    // before the path is returned.
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
}
