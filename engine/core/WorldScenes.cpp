/*
 * Keeps the scene-switch requests and their settings in the shared World::State. LoadScene and
 * LoadSceneInBackground only record one pending switch, while BuildScene names the scene and runs
 * the builder at once. As long as a switch is pending, a further request is logged and dropped.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineEntry.h"
#include "engine/core/WorldState.h"

namespace engine {

// ---------------------------------------------------------------- scenes

void World::SetSceneBuilder(SceneBuilder builder) { Instance().builder = std::move(builder); }
void World::SetScenePreloader(SceneBuilder preloader) { Instance().preloader = std::move(preloader); }

const std::string& World::SceneName() { return Instance().sceneName; }

bool World::BuildScene(const std::string& name) {
    State& s = Instance();
    // Stored before the builder runs, so SceneName already gives the new scene while it is being
    // built, and still does when the build returns false.
    s.sceneName = name;
    if (!s.builder) return false;
    return s.builder(name);
}

void World::LoadScene(const std::string& name) {
    State& s = Instance();
    if (s.pending.active) {
        Log::Write("engine: scene switch to \"" + name + "\" ignored, one to \"" + s.pending.name +
                   "\" is already due");
        return;
    }
    // The two zeros are the request time and the minimum display time, which only a background
    // load fills in.
    s.pending = State::PendingSwitch{true, false, name, 0.0, 0.f, Clock::FrameCount()};
}

void World::LoadSceneInBackground(const std::string& name, float minDisplaySeconds) {
    State& s = Instance();
    if (s.pending.active) {
        Log::Write("engine: scene load of \"" + name + "\" ignored, one of \"" + s.pending.name +
                   "\" is under way");
        return;
    }
    s.pending = State::PendingSwitch{
        true, true, name, Clock::RealTimeSinceStartup(), minDisplaySeconds, Clock::FrameCount()};
    // Called once the switch is recorded, so a load requested from inside the preloader is
    // refused.
    if (s.preloader) s.preloader(name);
}

bool World::IsSceneSwitchPending() { return Instance().pending.active; }
void World::SetLoadHold(bool hold) { Instance().hold = hold; }
bool World::IsLoadHeld() { return Instance().hold; }

void World::SubscribeAfterLoad(Component* subscriber, std::function<void()> callback) {
    if (!subscriber || subscriber->IsDestroyed()) return;
    Instance().afterLoad.push_back(State::Subscriber{subscriber->GetHandle(), std::move(callback)});
}

void World::Quit() { Instance().quit = true; }
bool World::IsQuitRequested() { return Instance().quit; }

} // namespace engine
