#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

// Mesa's EGL and llvmpipe keep a few hundred bytes per context, per compiled shader and per shader
// variant built at draw time that they never free. Sanitized builds would report them as leaks of
// every test that opens a window, so the calls into the driver run inside this scope. Everything the
// null backend and the CPU side of the renderer allocate is still checked.
class DriverAllocations {
public:
    DriverAllocations() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    ~DriverAllocations() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    DriverAllocations(const DriverAllocations&) = delete;
    DriverAllocations& operator=(const DriverAllocations&) = delete;
};

} // namespace engine
