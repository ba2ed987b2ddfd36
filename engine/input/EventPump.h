#pragma once

#include <functional>

union SDL_Event;

namespace engine {

// Turns SDL's events into Input's queue at the start of every frame. Keys come from the events
// themselves, never from SDL's keyboard state, so injected events behave like real ones.
//
// Window and app-lifecycle events go to the handler the application sets (the window owns resizes
// and context loss); the pump itself only keeps the screen size current, lets go of every control
// when focus is lost, and asks the world to quit on SDL_QUIT. The capture and text-entry requests
// made through Input are applied here too.
class EventPump {
public:
    // Hooks the pump into the input phase. SDL's event subsystem must already be initialised.
    static void Install();
    static void Uninstall();
    static bool IsInstalled();

    static void SetWindowEventHandler(std::function<void(const SDL_Event&)> handler);

    // Drains SDL's queue into Input. Install makes the input phase call it.
    static void Poll();
    static void Handle(const SDL_Event& event);

    static void Reset();
};

} // namespace engine
