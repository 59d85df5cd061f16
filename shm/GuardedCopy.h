#pragma once
#include <cstddef>

namespace shm {

// Copies from a shared mapping whose object another process may shrink meanwhile: the
// bus error that a read past the object's end raises ends the copy instead of the
// program. False when that happened; the destination then holds part of the bytes.
// Every other bus error, also one of another thread or outside the source, goes on to the
// handler that was there before (the default one, or a sanitizer's).
bool GuardedCopy(void* destination, const void* source, size_t bytes);

}  // namespace shm
