#pragma once
#include <termios.h>

// Key presses from the terminal on standard input, read without waiting and without echo.
// Only when standard input is a terminal and this process is its foreground job;
// otherwise no key ever arrives. The terminal's
// settings come back when this object goes.
class TerminalKeys {
public:
    TerminalKeys();
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // The next key typed, or -1 when there is none.
    int Next();

private:
    bool active = false;
    termios saved{};
};
