#pragma once
#include <opencv2/core.hpp>
#include <string>

#include "support/Process.h"

// Where the viewer's 640 x 480 window opens on the test X screen: at (100, 100), since
// no window manager moves it. The 3D view is the lower half, the panorama the upper.
// Inline, so that other constants at namespace scope can be made from them.
inline const cv::Rect kViewerWindow(100, 100, 640, 480);
inline const cv::Rect kViewerUpperHalf(100, 100, 640, 240);
inline const cv::Rect kViewerLowerHalf(100, 340, 640, 240);

// Sends one key press (an xdotool key name) to the viewer's window, found by its
// "OpenGL x.y" title. False when no such window exists or xdotool fails.
bool PressViewerKey(const std::string& key);
// Presses mouse button `button` (1 left, 2 middle, 3 right) at `from` and lets go at `to`,
// in screen coordinates, on the viewer's window.
bool DragInViewer(int button, cv::Point from, cv::Point to);
// Turns the wheel by `notches` (positive: away from the user) with the pointer at `at`.
bool WheelInViewer(cv::Point at, int notches);
// A left click with Ctrl held at `at` (screen coordinates).
bool CtrlClickInViewer(cv::Point at);

// Waits until the viewer is in its frame loop: after the version line, the first
// update fits the ground plane ("GROUND PLANE:") or says that the fit waits for
// the first LiDAR frame.
bool WaitForFrameLoop(ChildProcess& viewer, double timeoutSeconds = 30);
