#include "tools/feed/core/TerminalKeys.h"

#include <unistd.h>

TerminalKeys::TerminalKeys() {
    // A background job that changed the terminal or read from it would be stopped.
    if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp() || tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    // Signals stay on, so that Ctrl-C still stops the replay.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

TerminalKeys::~TerminalKeys() {
    if (active) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

int TerminalKeys::Next() {
    if (!active) return -1;
    unsigned char key;
    return read(STDIN_FILENO, &key, 1) == 1 ? key : -1;
}
