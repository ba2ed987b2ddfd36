/*
 * Queues GL ids of the live context for later deletion and empties the queue whenever that context
 * is set.
 */
#include "engine/render/GpuGarbage.h"

namespace engine {

void GpuGarbage::Add(Kind kind, uint32_t id, uint32_t context) {
    // Without the zero test, context 0 would match liveContext while no context is live.
    if (id == 0 || context == 0 || context != liveContext) return;
    pending.push_back(Entry{kind, id});
}

void GpuGarbage::SetLiveContext(uint32_t context) {
    liveContext = context;
    pending.clear();
}

} // namespace engine
