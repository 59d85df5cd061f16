/*
 * Resolves a relative name against TEST_DATA_DIR and checks the folder before the file, so that
 * the exception tells a missing data folder apart from a single missing file.
 */
#include "support/TestData.h"

#include <filesystem>
#include <stdexcept>

std::string TestDataPath(const std::string& relative) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(TEST_DATA_DIR).lexically_normal();
    if (!fs::is_directory(folder)) {
        throw std::runtime_error("the shared test data folder " + folder.string() + " is missing (this test reads " +
                                 relative + " from it)");
    }
    const fs::path file = folder / relative;
    if (!fs::exists(file)) {
        throw std::runtime_error("the shared test data folder " + folder.string() + " holds no " + relative);
    }
    return file.string();
}
