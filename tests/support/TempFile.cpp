/*
 * Writes the contents in one statement, so the file is closed before the constructor returns.
 */
#include "support/TempFile.h"

#include <unistd.h>

#include <fstream>

#include "support/UniqueName.h"

TempFile::TempFile(const std::string& contents, const std::string& suffix)
    : path("/tmp/" + UniqueName("file") + suffix) {
    std::ofstream(path, std::ios::binary) << contents;
}

TempFile::~TempFile() {
    unlink(path.c_str());
}
