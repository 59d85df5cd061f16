#include "shm/GuardedCopy.h"

#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace shm {
namespace {

// The copy in progress on this thread; a fault elsewhere is none of ours.
struct Guard {
    sigjmp_buf jump;
    const char* begin = nullptr;
    const char* end = nullptr;
};
thread_local Guard* activeGuard = nullptr;

struct sigaction previousAction {};

void PassOn(int signal, siginfo_t* info, void* context) {
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
    } else if (previousAction.sa_handler == SIG_DFL) {
        // Dies as it would have without us: a fault re-raises on return, a sent signal now.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
    } else if (previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    }
}

void OnBusError(int signal, siginfo_t* info, void* context) {
    Guard* guard = activeGuard;
    const char* address = static_cast<const char*>(info->si_addr);
    if (guard && info->si_code > 0 && address >= guard->begin && address < guard->end) siglongjmp(guard->jump, 1);
    PassOn(signal, info, context);
}

// One string move on x86-64, which this AMD EPYC runs without first reading in each
// destination line it overwrites; glibc's memcpy turns to a vector loop above 1 MiB and
// pays that read for every line not in cache, as the back buffer's mostly are (a camera
// frame into two buffers in turn took 1.4-1.6 x the copy into one). Elsewhere, and under
// AddressSanitizer, which checks memcpy's ranges, memcpy.
void CopyBytes(void* destination, const void* source, size_t bytes) {
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
    asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(bytes) : : "memory");
#else
    std::memcpy(destination, source, bytes);
#endif
}

// Installed at the first copy, so after a sanitizer's own handler, which becomes the one
// passed on to. No deferral: the jump out leaves the signal unblocked without a syscall
// per copy to save the mask.
void Install() {
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousAction);
}

}  // namespace

bool GuardedCopy(void* destination, const void* source, size_t bytes) {
    static std::once_flag installed;
    std::call_once(installed, Install);
    Guard guard;
    guard.begin = static_cast<const char*>(source);
    guard.end = guard.begin + bytes;
    if (sigsetjmp(guard.jump, 0) != 0) {
        activeGuard = nullptr;
        return false;
    }
    activeGuard = &guard;
    // The handler must see the guard for exactly the span of the copy.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    CopyBytes(destination, source, bytes);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    activeGuard = nullptr;
    return true;
}

}  // namespace shm
