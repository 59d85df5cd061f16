#pragma once
#include <cstdint>

// A UDP port of 127.0.0.1 free a moment ago: the kernel's choice for a socket bound to port 0.
uint16_t EphemeralLoopbackPort();
