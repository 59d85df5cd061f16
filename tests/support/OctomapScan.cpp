/*
 * Reads an ASCII point cloud from the test data and thins it into a flat array of four floats a
 * point.
 */
#include "support/OctomapScan.h"

#include <fstream>
#include <string>

#include "support/TestData.h"

std::vector<glm::vec3> LoadOctomapScan() {
    std::ifstream in(TestDataPath("pointclouds/octomap_scan.pcd"));
    std::string line;
    while (std::getline(in, line) && line.rfind("DATA", 0) != 0) {
    }
    std::vector<glm::vec3> points;
    glm::vec3 p;
    while (in >> p.x >> p.y >> p.z) points.push_back(p);
    return points;
}

std::vector<float> OctomapScanAsFrame(size_t points) {
    const std::vector<glm::vec3> scan = LoadOctomapScan();
    std::vector<float> records(points * 4, 0.0f);
    for (size_t i = 0; i < points; ++i) {
        // Multiplying before dividing spreads the picks over the whole scan: for 1000 of 88206
        // points, i = 1 takes 88 and i = 999 takes 88117.
        const glm::vec3& p = scan[i * scan.size() / points];
        records[i * 4 + 0] = p.x;
        records[i * 4 + 1] = p.y;
        records[i * 4 + 2] = p.z - 1.70f;
        records[i * 4 + 3] = 0.5f;
    }
    return records;
}
