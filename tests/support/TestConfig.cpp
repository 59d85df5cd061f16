#include "support/TestConfig.h"

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>

TestConfig::TestConfig(const std::string& prefix, const std::string& mapPath, int cameraCount, int width, int height)
    : path("/tmp/" + prefix + "-" + std::to_string(getpid()) + ".json"),
      names(prefix + "_" + std::to_string(getpid()) + "_") {
    std::ofstream file(path);
    file << "{\n  \"map\": {\"path\": \"" << mapPath << "\", \"flag_name\": \"" << names << "meta_flag\", "
         << "\"buffer_names\": [\"" << names << "meta_0\", \"" << names << "meta_1\"]},\n"
         << "  \"lidar\": {\"flag_name\": \"" << names << "lidar_flag\", \"buffer_names\": [\"" << names
         << "lidar_0\", \"" << names << "lidar_1\"]},\n"
         << "  \"camera\": {\"width\": " << width << ", \"height\": " << height << ", \"flag_name\": \"" << names
         << "cam_flag\", \"devices\": [";
    for (int i = 0; i < cameraCount; ++i) {
        const double f = width * 0.5;
        file << (i ? ", " : "") << "\n    {\"buffer_names\": [\"" << names << "cam" << i << "_0\", \"" << names << "cam"
             << i << "_1\"], \"R\": [0,-1,0, 0,0,-1, 1,0,0], \"t\": [0,0,0], \"K\": [" << f << ",0," << width / 2.0
             << ", 0," << f << "," << height / 2.0 << ", 0,0,1]}";
    }
    file << "]}\n}\n";
}

TestConfig::~TestConfig() {
    std::remove(path.c_str());
    for (const char* object : {"meta_flag", "meta_0", "meta_1", "lidar_flag", "lidar_0", "lidar_1", "cam_flag"})
        shm_unlink(("/" + names + object).c_str());
    for (int i = 0; i < 16; ++i) {
        shm_unlink(("/" + names + "cam" + std::to_string(i) + "_0").c_str());
        shm_unlink(("/" + names + "cam" + std::to_string(i) + "_1").c_str());
    }
}
