#include "support/TempFile.h"

#include "support/UniqueName.h"

#include <unistd.h>

#include <fstream>

TempFile::TempFile(const std::string& contents, const std::string& suffix)
    : path("/tmp/" + UniqueName("file") + suffix) {
    std::ofstream(path, std::ios::binary) << contents;
}

TempFile::~TempFile() {
    unlink(path.c_str());
}
