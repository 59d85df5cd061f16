#include "support/ViewerWindow.h"

#include <cstdlib>

bool PressViewerKey(const std::string& key) {
    const std::string command =
        "w=$(xdotool search --name '^OpenGL' | head -1) && xdotool windowfocus --sync $w key " + key;
    return std::system(command.c_str()) == 0;
}

bool WaitForFrameLoop(ChildProcess& viewer, double timeoutSeconds) {
    return viewer.WaitFor("Running OpenGL ", timeoutSeconds) && viewer.WaitFor("GROUND PLANE:", timeoutSeconds);
}
