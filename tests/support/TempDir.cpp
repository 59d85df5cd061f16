#include "support/TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "support/UniqueName.h"

TempDir::TempDir() {
    std::string pattern = "/tmp/" + UniqueName("dir") + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
