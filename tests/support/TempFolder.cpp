/*
 * Makes a uniquely named folder, fills it on request and deletes the whole tree at the end.
 */
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>

#include "support/UniqueName.h"

TempFolder::TempFolder() : path("/tmp/" + UniqueName("folder")) {
    std::filesystem::create_directories(path);
}

TempFolder::~TempFolder() {
    std::error_code error;
    // With the error_code overload a failed removal does not throw out of the destructor.
    std::filesystem::remove_all(path, error);
}

std::string TempFolder::Write(const std::string& relative, const std::string& contents) const {
    const std::filesystem::path file = std::filesystem::path(path) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
}
