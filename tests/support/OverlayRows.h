#pragma once
#include <opencv2/core.hpp>
#include <string>

// The colours of the status overlay's states on a screenshot (BGR): live is green, a
// device with nothing new ("no new frame for N s") orange, as is the off-map note.
bool IsLiveGreen(const cv::Vec3b& pixel);
bool IsSilentOrange(const cv::Vec3b& pixel);

// The states of the overlay's device rows from the top (LiDAR, each camera, metadata),
// one letter a row whose state is coloured: 'L' live, 'S' silent. Rows are told apart by
// the blank lines between them; waiting rows (grey) are left out.
std::string OverlayRowStates(const cv::Mat& screen);
