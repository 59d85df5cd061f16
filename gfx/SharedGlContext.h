#pragma once
#include <functional>
#include <memory>

// A GL context that shares its objects with the frame thread's, for one other thread:
// made on the frame thread, made current and released on the thread that uses it, and
// deleted on the frame thread once that thread has ended.
class SharedGlContext {
public:
    virtual ~SharedGlContext() = default;
    virtual bool MakeCurrent() = 0;
    // The using thread is done with it, also after MakeCurrent failed.
    virtual void Release() = 0;
};

// Makes one while the frame thread's context is current; null when the driver refuses.
using SharedGlContextMaker = std::function<std::unique_ptr<SharedGlContext>()>;
