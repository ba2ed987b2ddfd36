#pragma once

#include <cstdint>
#include <vector>

namespace engine {

// GL objects whose CPU owners went away (a per-instance mesh copy, a loaded texture, a render
// texture). Destructors can run anywhere, so they only queue the id; the GL backend deletes the queue
// at the start of its next frame, with its context current. Ids of a context that is gone are dropped.
class GpuGarbage {
public:
    enum class Kind : uint8_t { Texture, Buffer, VertexArray, Framebuffer, Renderbuffer };
    struct Entry {
        Kind kind;
        uint32_t id;
    };

    static void Add(Kind kind, uint32_t id, uint32_t context);
    // 0 while no GL context is live.
    static uint32_t LiveContext() { return liveContext; }
    static void SetLiveContext(uint32_t context);
    // A new serial for every context made, so ids from an older one are recognised as stale.
    static uint32_t NextContextSerial() { return ++contextSerial; }
    static std::vector<Entry>& Pending() { return pending; }

private:
    static inline uint32_t liveContext = 0;
    static inline uint32_t contextSerial = 0;
    static inline std::vector<Entry> pending;
};

} // namespace engine
