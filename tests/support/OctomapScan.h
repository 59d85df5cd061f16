#pragma once
#include <glm/glm.hpp>
#include <vector>

// The real scan in ../shared/data/pointclouds/octomap_scan.pcd (88206 points of
// an indoor sweep), in sensor axes with z up: its floor lies near z = -0.03.
// A missing file throws, as TestDataPath does.
std::vector<glm::vec3> LoadOctomapScan();

// One LiDAR frame's worth of it, taken evenly through the scan and lowered so
// that the floor lies 1.73 m below the sensor, as on a car: x, y, z, intensity.
std::vector<float> OctomapScanAsFrame(size_t points);
