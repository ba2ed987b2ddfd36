/*
 * Builds one frame's picture of keys, mouse, touches and text from queued events and answers the
 * game's queries from it. Queue only appends; BeginFrame polls the source, clears last frame's
 * flags and runs each event through Apply. A key, button or finger shows at most one press or
 * release per frame, so an event that comes too soon is put in later, and Deferral makes those
 * behind it for the same control wait too. The waiting events lead the next frame's queue. All of
 * this lives in the single State behind S().
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"

namespace engine {

namespace {

constexpr int kButtonCount = static_cast<int>(MouseButton::Count);

// One on/off control (a key or a mouse button) as this frame sees it.
struct Switch {
    // held lasts from press to release, while down and up are true only in the frame of the
    // change.
    bool held = false;
    bool down = false;
    bool up = false;
    // It changed once this frame already; a further change waits for the next frame, so every press
    // and every release is seen in some frame.
    bool changed = false;
};

// A touch with the bookkeeping that steps it from frame to frame; callers only get copies of the
// touch itself.
struct TouchSlot {
    Touch touch;
    // Where the finger was when the frame began, the base for deltaPosition.
    glm::vec2 previousPosition{0.f};
    bool beganThisFrame = false;
    bool endedThisFrame = false;
};

struct State {
    // Indexed by the Key value. Index 0 is Key::Unknown, which Apply never switches.
    std::array<Switch, kKeyCount> keys{};
    std::array<Switch, kButtonCount> buttons{};
    glm::vec2 mousePosition{0.f};
    // Moves on as soon as a move is queued, while mousePosition waits for BeginFrame.
    glm::vec2 queuedMousePosition{0.f};
    glm::vec2 motion{0.f};
    glm::vec2 scroll{0.f};
    std::vector<TouchSlot> slots;
    std::vector<Touch> touches;
    std::string text;
    // The three take turns at each frame's events, so that none gives its memory up.
    std::vector<InputEvent> queue;
    std::vector<InputEvent> processing;
    std::vector<InputEvent> later;
    std::function<void()> source;
    bool relativeMouse = false;
    bool textInput = false;
    bool textInputRequested = false;
    // A key or button changed since the frame began: only then has the next one flags to clear.
    bool isAnySwitched = false;
    // Names GetAxis has already logged, so a query repeated every frame writes one line.
    std::set<std::string, std::less<>> unknownAxes;
};

State& S() {
    static State state;
    return state;
}

// False means the event must wait for the next frame; true means it is used up, even if it changed
// nothing. Down, up, down arriving in one frame thus read as down in this frame, up in the next
// and down again in the third.
bool SwitchDown(Switch& s) {
    if (s.changed) return false;
    if (s.held) return true; // a repeat or a duplicate: nothing to do
    s.held = s.down = s.changed = true;
    S().isAnySwitched = true;
    return true;
}

bool SwitchUp(Switch& s) {
    if (s.changed) return false;
    // A release of something not held is used up without raising the up flag.
    if (!s.held) return true;
    s.held = false;
    s.up = s.changed = true;
    S().isAnySwitched = true;
    return true;
}

TouchSlot* FindSlot(int fingerId) {
    for (TouchSlot& t : S().slots)
        if (t.touch.fingerId == fingerId) return &t;
    return nullptr;
}

// Applies one touch event; false when it has to wait for the next frame.
bool ApplyTouch(const InputEvent& e) {
    State& s = S();
    TouchSlot* slot = FindSlot(e.fingerId);
    switch (e.kind) {
    case InputEvent::Kind::TouchDown:
        if (!slot) {
            TouchSlot t;
            t.touch.fingerId = e.fingerId;
            t.touch.phase = TouchPhase::Began;
            t.touch.position = t.previousPosition = e.position;
            t.beganThisFrame = true;
            s.slots.push_back(t);
            return true;
        }
        if (slot->endedThisFrame) return false; // the same id touching again: a new contact next frame
        [[fallthrough]];                        // a repeated down reads as a move
    case InputEvent::Kind::TouchMove:
        // Dropped, not deferred: without a slot there is nothing to move, and waiting would not
        // bring one.
        if (!slot) return true;
        if (slot->endedThisFrame) return false;
        slot->touch.position = e.position;
        // A new finger keeps its Began phase for the whole frame, though its position follows the
        // move.
        if (!slot->beganThisFrame) {
            // Measured from the start of the frame, not from the last event: from x = 10, moves to
            // 15 and then 18 give a delta of 8, and a further move back to 10 reads as Stationary.
            slot->touch.deltaPosition = slot->touch.position - slot->previousPosition;
            slot->touch.phase =
                slot->touch.deltaPosition == glm::vec2(0.f) ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        return true;
    case InputEvent::Kind::TouchUp:
    case InputEvent::Kind::TouchCancel:
        if (!slot) return true;
        // Began must be seen for a frame before the finger can end.
        if (slot->beganThisFrame || slot->endedThisFrame) return false;
        if (e.hasPosition) slot->touch.position = e.position;
        slot->touch.deltaPosition = slot->touch.position - slot->previousPosition;
        slot->touch.phase = e.kind == InputEvent::Kind::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
        slot->endedThisFrame = true;
        return true;
    default:
        return true;
    }
}

// Deferred events keep their order per control: once one waits, every later one for it waits too.
struct Deferral {
    std::unordered_set<int> keys, buttons, fingers;
};

// Applies one event, or copies it to later if its control cannot take it this frame. Looking in
// wait first keeps the order: when a finger touches, lifts and moves in one frame, the lift waits,
// and without that test the move would overtake it. Mouse moves, scrolling and text never wait.
void Apply(const InputEvent& e, Deferral& wait, std::vector<InputEvent>& later) {
    State& s = S();
    auto keyIndex = static_cast<int>(e.key);
    switch (e.kind) {
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp: {
        if (keyIndex <= 0 || keyIndex >= kKeyCount) return;
        bool ok =
            !wait.keys.count(keyIndex) &&
            (e.kind == InputEvent::Kind::KeyDown ? SwitchDown(s.keys[keyIndex]) : SwitchUp(s.keys[keyIndex]));
        if (!ok) {
            wait.keys.insert(keyIndex);
            later.push_back(e);
        }
        return;
    }
    case InputEvent::Kind::ButtonDown:
    case InputEvent::Kind::ButtonUp: {
        if (e.button < 0 || e.button >= kButtonCount) return;
        bool ok = !wait.buttons.count(e.button) &&
                  (e.kind == InputEvent::Kind::ButtonDown ? SwitchDown(s.buttons[e.button])
                                                          : SwitchUp(s.buttons[e.button]));
        if (!ok) {
            wait.buttons.insert(e.button);
            later.push_back(e);
        }
        return;
    }
    case InputEvent::Kind::MouseMove:
        // The last position wins, while motion adds up over the frame's moves.
        s.mousePosition = e.position;
        s.motion += e.motion;
        return;
    case InputEvent::Kind::Scroll:
        s.scroll += e.motion;
        return;
    case InputEvent::Kind::TouchDown:
    case InputEvent::Kind::TouchMove:
    case InputEvent::Kind::TouchUp:
    case InputEvent::Kind::TouchCancel:
        if (wait.fingers.count(e.fingerId) || !ApplyTouch(e)) {
            wait.fingers.insert(e.fingerId);
            later.push_back(e);
        }
        return;
    case InputEvent::Kind::Text:
        s.text += e.text;
        return;
    case InputEvent::Kind::ReleaseAll: {
        // Made of ordinary releases, so a key pressed in this same frame still shows as down and
        // is let go in the next. A control that is not held but has events waiting needs a release
        // too: after up and down in one frame the down is still to come, and only a release behind
        // it keeps the key from staying held.
        InputEvent up;
        for (int k = 1; k < kKeyCount; ++k) {
            if (!s.keys[k].held && !wait.keys.count(k)) continue;
            up.kind = InputEvent::Kind::KeyUp;
            up.key = static_cast<Key>(k);
            Apply(up, wait, later);
        }
        for (int b = 0; b < kButtonCount; ++b) {
            if (!s.buttons[b].held && !wait.buttons.count(b)) continue;
            up.kind = InputEvent::Kind::ButtonUp;
            up.button = b;
            Apply(up, wait, later);
        }
        std::vector<int> fingers;
        // A finger that has already ended is included only if more events for its id are waiting.
        for (const TouchSlot& t : s.slots)
            if (!t.endedThisFrame || wait.fingers.count(t.touch.fingerId))
                fingers.push_back(t.touch.fingerId);
        for (int id : fingers) {
            up.kind = InputEvent::Kind::TouchCancel;
            up.fingerId = id;
            // With no position given, the canceled finger stays where it was last seen.
            up.hasPosition = false;
            Apply(up, wait, later);
        }
        return;
    }
    }
}

// The input phase runs before anything else in every frame.
[[maybe_unused]] const bool registered = [] {
    World::AddPhaseCallback(World::Phase::Input, [] { Input::BeginFrame(); });
    Statics::OnReset([] { Input::Reset(); });
    return true;
}();

} // namespace

void Input::BeginFrame() {
    State& s = S();
    // Polled first, so what has just arrived counts in this frame. Touches() still gives the
    // previous frame's list here, and EventPump relies on that to avoid the id of a finger shown
    // as Ended.
    if (s.source) s.source();

    if (s.isAnySwitched) {
        s.isAnySwitched = false;
        for (Switch& k : s.keys)
            k.down = k.up = k.changed = false;
        for (Switch& b : s.buttons)
            b.down = b.up = b.changed = false;
    }
    s.motion = s.scroll = glm::vec2(0.f);
    s.text.clear();
    // Must come before the new events are applied, so that a waiting touch with the same id finds
    // no slot and opens a new one.
    std::erase_if(s.slots, [](const TouchSlot& t) { return t.endedThisFrame; });
    for (TouchSlot& t : s.slots) {
        // A resting finger may send no events, so each one starts the frame as Stationary and
        // unmoved until a move says otherwise.
        t.previousPosition = t.touch.position;
        t.touch.deltaPosition = glm::vec2(0.f);
        t.touch.phase = TouchPhase::Stationary;
        t.beganThisFrame = false;
    }

    // Events queued while this runs (none today) would land in the fresh queue for the next frame.
    s.processing.clear();
    s.processing.swap(s.queue);
    s.later.clear();
    Deferral wait;
    for (const InputEvent& e : s.processing)
        Apply(e, wait, s.later);
    s.processing.clear();
    // Deferred events go ahead of anything queued in the meantime, and the swap below makes the
    // joined list the next frame's queue.
    s.later.insert(s.later.end(), std::make_move_iterator(s.queue.begin()),
                   std::make_move_iterator(s.queue.end()));
    s.queue.swap(s.later);
    s.later.clear();

    // Touches() hands out a reference to this vector, so a caller that keeps it sees the contents
    // change here.
    s.touches.clear();
    for (const TouchSlot& t : s.slots)
        s.touches.push_back(t.touch);
}

void Input::Queue(InputEvent event) {
    State& s = S();
    // Lets a script queue several relative moves in one frame, each starting where the one before
    // ends.
    if (event.kind == InputEvent::Kind::MouseMove) s.queuedMousePosition = event.position;
    s.queue.push_back(std::move(event));
}

glm::vec2 Input::QueuedMousePosition() {
    return S().queuedMousePosition;
}

void Input::SetEventSource(std::function<void()> source) {
    S().source = std::move(source);
}

// Key::Unknown and values out of range read as false, here and in the two queries below.
bool Input::GetKey(Key key) {
    int i = static_cast<int>(key);
    return i > 0 && i < kKeyCount && S().keys[i].held;
}
bool Input::GetKeyDown(Key key) {
    int i = static_cast<int>(key);
    return i > 0 && i < kKeyCount && S().keys[i].down;
}
bool Input::GetKeyUp(Key key) {
    int i = static_cast<int>(key);
    return i > 0 && i < kKeyCount && S().keys[i].up;
}
// Looks at keys only; a mouse button does not count.
bool Input::AnyKeyDown() {
    for (const Switch& k : S().keys)
        if (k.down) return true;
    return false;
}

float Input::GetAxis(std::string_view name) {
    State& s = S();
    // A motion of 25 pixels to the right reads as 2.5.
    if (name == "Mouse X") return s.motion.x * kMouseAxisScale;
    if (name == "Mouse Y") return s.motion.y * kMouseAxisScale;
    // insert reports true only the first time a name is seen.
    if (s.unknownAxes.insert(std::string(name)).second)
        Log::Write("engine: unknown input axis \"" + std::string(name) + "\"");
    return 0.f;
}

glm::vec2 Input::MouseMotion() {
    return S().motion;
}
glm::vec2 Input::MousePosition() {
    return S().mousePosition;
}

bool Input::GetMouseButton(MouseButton button) {
    int i = static_cast<int>(button);
    return i >= 0 && i < kButtonCount && S().buttons[i].held;
}
bool Input::GetMouseButtonDown(MouseButton button) {
    int i = static_cast<int>(button);
    return i >= 0 && i < kButtonCount && S().buttons[i].down;
}
bool Input::GetMouseButtonUp(MouseButton button) {
    int i = static_cast<int>(button);
    return i >= 0 && i < kButtonCount && S().buttons[i].up;
}
glm::vec2 Input::MouseScroll() {
    return S().scroll;
}

const std::vector<Touch>& Input::Touches() {
    return S().touches;
}
int Input::TouchCount() {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<size_t>(index)];
}

const std::string& Input::TextThisFrame() {
    return S().text;
}
// The swap leaves the frame's text empty, so a second call gets nothing. Text that nobody takes is
// cleared by the next BeginFrame.
std::string Input::ConsumeText() {
    std::string out;
    out.swap(S().text);
    return out;
}

int Input::ScreenWidth() {
    return Screen::Width();
}
int Input::ScreenHeight() {
    return Screen::Height();
}

// Only notes the wish; EventPump reads it in its next Poll.
void Input::SetRelativeMouse(bool relative) {
    S().relativeMouse = relative;
}
bool Input::IsRelativeMouse() {
    return S().relativeMouse;
}
void Input::SetTextInput(bool active) {
    S().textInput = active;
    // Stays set until Reset, even when active is false, because switching text entry off must
    // reach SDL as well.
    S().textInputRequested = true;
}
bool Input::IsTextInput() {
    return S().textInput;
}
bool Input::HasTextInputRequest() {
    return S().textInputRequested;
}

// Drops the event source along with the state, so no platform events come in until a source is set
// again.
void Input::Reset() {
    State& s = S();
    s.keys = {};
    s.buttons = {};
    s.mousePosition = s.queuedMousePosition = s.motion = s.scroll = glm::vec2(0.f);
    s.slots.clear();
    s.touches.clear();
    s.text.clear();
    s.queue.clear();
    s.processing.clear();
    s.source = nullptr;
    s.relativeMouse = false;
    s.textInput = false;
    s.textInputRequested = false;
    s.unknownAxes.clear();
    Screen::Reset();
}

// Names are found by position, so the table must follow the order of Key. The assert catches a
// wrong count but not two names swapped; values past the end read as "Unknown".
std::string_view KeyName(Key key) {
    static constexpr std::string_view kNames[] = {"Unknown",   "A",          "B",           "C",
                                                  "D",         "E",          "F",           "G",
                                                  "H",         "I",          "J",           "K",
                                                  "L",         "M",          "N",           "O",
                                                  "P",         "Q",          "R",           "S",
                                                  "T",         "U",          "V",           "W",
                                                  "X",         "Y",          "Z",           "Alpha0",
                                                  "Alpha1",    "Alpha2",     "Alpha3",      "Alpha4",
                                                  "Alpha5",    "Alpha6",     "Alpha7",      "Alpha8",
                                                  "Alpha9",    "Space",      "Return",      "Escape",
                                                  "Backspace", "Tab",        "Delete",      "Insert",
                                                  "Home",      "End",        "PageUp",      "PageDown",
                                                  "LeftShift", "RightShift", "LeftControl", "RightControl",
                                                  "LeftAlt",   "RightAlt",   "UpArrow",     "DownArrow",
                                                  "LeftArrow", "RightArrow", "F1",          "F2",
                                                  "F3",        "F4",         "F5",          "F6",
                                                  "F7",        "F8",         "F9",          "F10",
                                                  "F11",       "F12"};
    static_assert(std::size(kNames) == static_cast<size_t>(Key::Count));
    auto i = static_cast<size_t>(key);
    return i < std::size(kNames) ? kNames[i] : kNames[0];
}

} // namespace engine
