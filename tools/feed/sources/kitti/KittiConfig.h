#pragma once
#include <string>
#include <vector>

// A viewer configuration for replaying a KITTI raw drive: one camera device per
// calibrated camera whose image_NN folder the drive has (every calibrated camera when it
// has none), in the order of NN, with K, R and t from the drive's calibration, the
// rectified image size (shrunk, with K, when it does not fit the camera buffer), and
// shared-memory names that no other configuration uses. `notes` gets one line per
// decision a user should know of. Throws std::runtime_error on unreadable calibration.
std::string KittiConfigJson(const std::string& driveFolder, const std::string& mapPath,
                            std::vector<std::string>& notes);
