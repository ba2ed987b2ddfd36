/*
 * Drains SDL's event queue and rewrites keyboard, mouse, touch and text events as InputEvents in
 * the game's own terms: mapped keys and buttons, pixels with y growing upwards, small finger ids.
 * Install hands Poll to Input as its event source; Poll passes each SDL event to Handle, then
 * ApplyRequests carries Input's mouse-capture and text-entry wishes back to SDL. What must outlast
 * a frame, such as the finger table and the modes last applied, sits in one PumpState behind P().
 */
#include "engine/input/EventPump.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Services.h"

namespace engine {

namespace {

// SDL's device and finger ids identify a finger only as a pair; id is the small number the game
// sees for as long as it touches.
struct Finger {
    SDL_TouchID device = 0;
    SDL_FingerID finger = 0;
    int id = 0;
};

struct PumpState {
    bool installed = false;
    std::function<void(const SDL_Event&)> windowHandler;
    // SDL's finger ids are large and device-specific; the game sees small ones, lowest free first.
    std::vector<Finger> fingers;
    // The capture mode SDL last accepted, not the one last asked for, so a refused change still
    // counts as outstanding.
    bool relativeApplied = false;
    bool textInputApplied = false;
    // False until the first text request is applied; before that textInputApplied says nothing
    // about SDL's real state.
    bool textInputKnown = false;
};

PumpState& P() {
    static PumpState state;
    return state;
}

[[maybe_unused]] const bool registered = [] {
    Statics::OnReset([] { EventPump::Reset(); });
    return true;
}();

// Scancodes stand for a key's place on the keyboard, not its printed letter. The three ranges rely
// on Key listing its letters, digits 1 to 9 and F-keys in unbroken order, as SDL does:
// SDL_SCANCODE_C is two past A, so it gives Key::A + 2, which is Key::C. A value inserted inside
// one of those runs would shift the keys after it.
Key KeyFromScancode(SDL_Scancode code) {
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    switch (code) {
    // SDL places 0 after 9, while Key has Alpha0 before Alpha1, so 0 cannot join the digit range.
    case SDL_SCANCODE_0:
        return Key::Alpha0;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return Key::Return;
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
        return Key::Escape; // a phone's back button pauses, as Escape does
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_DELETE:
        return Key::Delete;
    case SDL_SCANCODE_INSERT:
        return Key::Insert;
    case SDL_SCANCODE_HOME:
        return Key::Home;
    case SDL_SCANCODE_END:
        return Key::End;
    case SDL_SCANCODE_PAGEUP:
        return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
        return Key::PageDown;
    case SDL_SCANCODE_LSHIFT:
        return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
        return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
        return Key::LeftControl;
    case SDL_SCANCODE_RCTRL:
        return Key::RightControl;
    case SDL_SCANCODE_LALT:
        return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
        return Key::RightAlt;
    case SDL_SCANCODE_UP:
        return Key::UpArrow;
    case SDL_SCANCODE_DOWN:
        return Key::DownArrow;
    case SDL_SCANCODE_LEFT:
        return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT:
        return Key::RightArrow;
    default:
        return Key::Unknown;
    }
}

int ButtonFromSdl(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return static_cast<int>(MouseButton::Left);
    case SDL_BUTTON_RIGHT:
        return static_cast<int>(MouseButton::Right);
    case SDL_BUTTON_MIDDLE:
        return static_cast<int>(MouseButton::Middle);
    default:
        return -1;
    }
}

// Mouse coordinates come in window points; on high-density screens the drawable has more pixels.
glm::vec2 PixelScale(Uint32 windowId) {
    SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    if (!window) return glm::vec2(1.f);
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    // Guards the division below. With usable sizes, a window of 800 x 600 points and 1600 x 1200
    // pixels gives (2, 2).
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return glm::vec2(1.f);
    return {static_cast<float>(pw) / static_cast<float>(w), static_cast<float>(ph) / static_cast<float>(h)};
}

// In such a window, with Screen::Height() at 1200, the point (100, 0) becomes (200, 1199) and
// (100, 599) becomes (200, 1).
glm::vec2 MousePixels(Uint32 windowId, int x, int y) {
    glm::vec2 s = PixelScale(windowId);
    // The top row of pixels becomes the highest row, Height - 1.
    return {static_cast<float>(x) * s.x,
            static_cast<float>(Screen::Height()) - 1.f - static_cast<float>(y) * s.y};
}

// SDL gives touches as fractions of the window, y downwards, so they need the screen size and not
// PixelScale. On a screen 1000 pixels high, y = 0.25 lands at 750.
glm::vec2 TouchPixels(float x, float y) {
    return {x * static_cast<float>(Screen::Width()), (1.f - y) * static_cast<float>(Screen::Height())};
}

// Returns the small id of a finger. An unknown finger gets the lowest free id if create is set,
// and -1 otherwise.
int FingerId(const SDL_TouchFingerEvent& e, bool create) {
    PumpState& p = P();
    for (const Finger& f : p.fingers)
        if (f.device == e.touchId && f.finger == e.fingerId) return f.id;
    if (!create) return -1;
    // Not one still listed by Input either (an Ended finger is shown for one more frame).
    int id = 0;
    auto taken = [&](int candidate) {
        for (const Finger& f : p.fingers)
            if (f.id == candidate) return true;
        for (const Touch& t : Input::Touches())
            if (t.fingerId == candidate) return true;
        return false;
    };
    // With finger 1 still touching and finger 0 shown as Ended, a new finger gets 2; id 0 is free
    // again once Input no longer lists it.
    while (taken(id))
        ++id;
    p.fingers.push_back({e.touchId, e.fingerId, id});
    return id;
}

void ReleaseFinger(const SDL_TouchFingerEvent& e) {
    std::erase_if(P().fingers,
                  [&](const Finger& f) { return f.device == e.touchId && f.finger == e.fingerId; });
}

void ApplyRequests() {
    PumpState& p = P();
    bool relative = Input::IsRelativeMouse();
    if (relative != p.relativeApplied) {
        // Refused where the platform cannot capture; asked again next frame.
        if (SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE) == 0) p.relativeApplied = relative;
    }
    bool text = Input::IsTextInput();
    // The first request goes through even when it is false: textInputApplied also starts out
    // false, and without textInputKnown the two would match and SDL would never be told to stop.
    if (Input::HasTextInputRequest() && (!p.textInputKnown || text != p.textInputApplied)) {
        if (text)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        p.textInputApplied = text;
        p.textInputKnown = true;
    }
}

} // namespace

void EventPump::Install() {
    PumpState& p = P();
    if (p.installed) return;
    p.installed = true;
    // On a desktop playing the phone layout, the mouse stands in for a finger.
    if (Services::IsMobile()) SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
    // Starts from SDL's actual mode, so a capture that is already on gets switched off when Input
    // does not want it.
    p.relativeApplied = SDL_GetRelativeMouseMode() == SDL_TRUE;
    Input::SetEventSource([] { EventPump::Poll(); });
}

// Leaves the window handler and the finger table in place; Reset clears those. When the pump is
// not installed, the early return keeps whatever event source Input has.
void EventPump::Uninstall() {
    PumpState& p = P();
    if (!p.installed) return;
    p.installed = false;
    Input::SetEventSource(nullptr);
}

bool EventPump::IsInstalled() {
    return P().installed;
}

void EventPump::SetWindowEventHandler(std::function<void(const SDL_Event&)> handler) {
    P().windowHandler = std::move(handler);
}

void EventPump::Poll() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event);
    ApplyRequests();
}

void EventPump::Handle(const SDL_Event& event) {
    PumpState& p = P();
    InputEvent e;
    switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        World::Quit();
        // World::Quit only sets a flag, so the handler gets this event directly to act on the
        // termination at once.
        if (event.type == SDL_APP_TERMINATING && p.windowHandler) p.windowHandler(event);
        return;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESIZED) {
            // The event's own size is in window points; it is kept only when the window can no
            // longer be found.
            int w = event.window.data1, h = event.window.data2;
            if (SDL_Window* window = SDL_GetWindowFromID(event.window.windowID))
                SDL_GetWindowSizeInPixels(window, &w, &h);
            Screen::SetSize(w, h);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            // Keys released while another window has focus never reach us.
            e.kind = InputEvent::Kind::ReleaseAll;
            Input::Queue(e);
        }
        // Runs after Screen::SetSize, so on a resize the handler already sees the new size.
        if (p.windowHandler) p.windowHandler(event);
        return;
    case SDL_APP_LOWMEMORY:
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        if (event.type == SDL_APP_WILLENTERBACKGROUND) {
            e.kind = InputEvent::Kind::ReleaseAll;
            Input::Queue(e);
        }
        if (p.windowHandler) p.windowHandler(event);
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Auto-repeat adds nothing, as Input keeps a key held until its KeyUp.
        if (event.key.repeat) return;
        e.kind = event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.key = KeyFromScancode(event.key.keysym.scancode);
        if (e.key == Key::Unknown) return;
        Input::Queue(std::move(e));
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.button = ButtonFromSdl(event.button.button);
        if (e.button < 0) return;
        e.kind =
            event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
        Input::Queue(std::move(e));
        return;
    case SDL_MOUSEMOTION: {
        e.kind = InputEvent::Kind::MouseMove;
        e.position = MousePixels(event.motion.windowID, event.motion.x, event.motion.y);
        glm::vec2 s = PixelScale(event.motion.windowID);
        // SDL's y grows downwards; the game's grows upwards.
        e.motion = {static_cast<float>(event.motion.xrel) * s.x,
                    -static_cast<float>(event.motion.yrel) * s.y};
        Input::Queue(std::move(e));
        return;
    }
    case SDL_MOUSEWHEEL: {
        e.kind = InputEvent::Kind::Scroll;
        // With a flipped wheel SDL reports the opposite sign; undoing it keeps positive y as up.
        float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
        e.motion = glm::vec2(event.wheel.preciseX, event.wheel.preciseY) * flip;
        Input::Queue(std::move(e));
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Only a finger going down may get a new id. A motion or lift from a finger not in the
        // table gives -1 and is dropped.
        int id = FingerId(event.tfinger, event.type == SDL_FINGERDOWN);
        if (id < 0) return;
        e.fingerId = id;
        e.position = TouchPixels(event.tfinger.x, event.tfinger.y);
        e.kind = event.type == SDL_FINGERDOWN ? InputEvent::Kind::TouchDown
                 : event.type == SDL_FINGERUP ? InputEvent::Kind::TouchUp
                                              : InputEvent::Kind::TouchMove;
        // The event already carries the id, so the table entry can go before Input has read the
        // lift.
        if (event.type == SDL_FINGERUP) ReleaseFinger(event.tfinger);
        Input::Queue(std::move(e));
        return;
    }
    case SDL_TEXTINPUT:
        e.kind = InputEvent::Kind::Text;
        e.text = event.text.text;
        Input::Queue(std::move(e));
        return;
    default:
        return;
    }
}

// Clearing textInputKnown sends the next text request to SDL whatever was applied before.
// relativeApplied needs no clearing, since Install reads it afresh.
void EventPump::Reset() {
    Uninstall();
    PumpState& p = P();
    p.windowHandler = nullptr;
    p.fingers.clear();
    p.textInputKnown = false;
}

} // namespace engine
