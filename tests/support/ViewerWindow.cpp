#include "support/ViewerWindow.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// xdotool actions on the viewer's window, found by its title. xdotool gives up when a
// window vanishes while it searches, and the other tests open and close windows on the
// same screen all the time: try again.
bool OnViewerWindow(const std::string& actions) {
    const std::string command =
        "w=$(xdotool search --name '^OpenGL' 2>/dev/null | head -1) && [ -n \"$w\" ] && "
        "xdotool windowfocus --sync $w " +
        actions + " 2>/dev/null";
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (std::system(command.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string MoveTo(cv::Point at) {
    return "mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " ";
}

}  // namespace

bool PressViewerKey(const std::string& key) {
    return OnViewerWindow("key " + key);
}

bool DragInViewer(int button, cv::Point from, cv::Point to) {
    const std::string b = std::to_string(button);
    return OnViewerWindow(MoveTo(from) + "mousedown " + b + " " + MoveTo(to) + "mouseup " + b);
}

bool WheelInViewer(cv::Point at, int notches) {
    const std::string button = notches > 0 ? "4" : "5";
    return OnViewerWindow(MoveTo(at) + "click --repeat " + std::to_string(std::abs(notches)) + " " + button);
}

bool WaitForFrameLoop(ChildProcess& viewer, double timeoutSeconds) {
    // The first update prints the start-up fit, or that the fit waits for a frame.
    return viewer.WaitFor("Running OpenGL ", timeoutSeconds) && viewer.WaitFor("GROUND PLANE", timeoutSeconds);
}

bool CtrlClickInViewer(cv::Point at) {
    return OnViewerWindow(MoveTo(at) + "keydown ctrl click 1 keyup ctrl");
}
