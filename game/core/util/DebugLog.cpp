/*
 * Sends diagnostic lines to the engine's log behind one shared switch, which starts off. A reset
 * of the engine's statics turns it off again, so the setting does not outlive that reset.
 */
#include "game/core/util/DebugLog.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Statics.h"

namespace game {

namespace {

bool isEnabled = false;
const bool kStaticsRegistered = (engine::Statics::OnReset([] { isEnabled = false; }), true);

} // namespace

void DebugLog::Write(std::string_view line) {
    (void)kStaticsRegistered;
    if (isEnabled) engine::Log::Write(std::string(kPrefix) + std::string(line));
}

void DebugLog::SetEnabled(bool enabled) {
    isEnabled = enabled;
}

bool DebugLog::IsEnabled() {
    return isEnabled;
}

} // namespace game
