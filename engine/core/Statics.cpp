/*
 * Returns shared state to its start-up values, with registered resets running after the engine's
 * own.
 */
#include "engine/core/Statics.h"

#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// A function-local static, so registrations made during static initialization find the list
// already built.
std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
} // namespace

void Statics::OnReset(std::function<void()> reset) { Resets().push_back(std::move(reset)); }

void Statics::ResetAll() {
    World::Reset();
    Clock::Reset();
    Random::Reset();
    Log::StopCapture();
    Log::ClearCaptured();
    for (auto& r : Resets()) r();
}

} // namespace engine
