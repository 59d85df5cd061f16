#include "support/ViewerWindow.h"

#include <chrono>
#include <cstdlib>
#include <thread>

bool PressViewerKey(const std::string& key) {
    // xdotool gives up when a window vanishes while it searches, and the other tests
    // open and close windows on the same screen all the time: try again.
    const std::string command =
        "w=$(xdotool search --name '^OpenGL' 2>/dev/null | head -1) && [ -n \"$w\" ] && "
        "xdotool windowfocus --sync $w key " +
        key + " 2>/dev/null";
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (std::system(command.c_str()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool WaitForFrameLoop(ChildProcess& viewer, double timeoutSeconds) {
    // The first update prints the start-up fit, or that the fit waits for a frame.
    return viewer.WaitFor("Running OpenGL ", timeoutSeconds) && viewer.WaitFor("GROUND PLANE", timeoutSeconds);
}
