/*
 * Edits one line of text and tracks which single field has the keyboard. Typing and deleting build
 * a new string and hand it to SetText, which cuts it to the limit, stores it, updates the visuals
 * and notifies. Focus is a shared reference, and gaining or losing it also switches text entry on
 * or off in the input system.
 */
#include "engine/ui/TextField.h"

#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFields.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {
Ref<TextField>& FocusedRef() {
    static Ref<TextField> focused;
    return focused;
}

// One line of printable text: control characters (newlines, tabs, escapes) never get in.
std::string Printable(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, which keeps multi-byte UTF-8 characters whole.
        if (u < 0x20 || u == 0x7F) continue;
        out.push_back(c);
    }
    return out;
}
} // namespace

void TextField::SetText(std::string s) {
    if (characterLimit > 0) Utf8::Truncate(s, static_cast<size_t>(characterLimit));
    // Compared after the cut, so typing into a full field sends no notification.
    if (s == text) return;
    text = std::move(s);
    UpdateVisuals();
    onValueChanged.Invoke(text);
}

void TextField::SetCharacterLimit(int limit) {
    // Zero means no limit, and negative limits become zero. Setting the text again cuts it to the
    // new limit and notifies if it got shorter.
    characterLimit = limit < 0 ? 0 : limit;
    SetText(text);
}

void TextField::Type(std::string_view utf8) {
    std::string typed = Printable(utf8);
    if (typed.empty()) return;
    std::string next = text + typed;
    // The limit cuts what is typed, never what was there already.
    if (characterLimit > 0) Utf8::Truncate(next, static_cast<size_t>(characterLimit));
    SetText(std::move(next));
}

void TextField::Backspace() {
    // Works on a copy: SetText would see no change if the text were edited in place.
    std::string next = text;
    if (!Utf8::PopBack(next)) return;
    SetText(std::move(next));
}

void TextField::UpdateVisuals() {
    if (Text* t = textComponent.Get()) t->SetText(text);
    if (Text* p = placeholder.Get()) p->SetEnabled(text.empty());
}

bool TextField::IsFocused() const {
    return FocusedRef().Get() == this;
}

TextField* TextField::Focused() {
    return FocusedRef().Get();
}

void TextField::Focus() {
    if (IsFocused() || !IsInteractable()) return;
    // The other field must let go first; its Unfocus switches text entry off, which would undo the
    // call below.
    if (TextField* other = Focused()) other->Unfocus();
    FocusedRef() = Ref<TextField>(this);
    UiInput::SetTextEntry(true);
}

void TextField::Unfocus() {
    if (!IsFocused()) return;
    // Cleared before the event, so a handler finds no field focused and may focus another.
    FocusedRef().Reset();
    UiInput::SetTextEntry(false);
    onEndEdit.Invoke(text);
}

void TextField::OnCreate() {
    onValueChanged.Bind(*this, HandlerArgKind::String);
    onEndEdit.Bind(*this, HandlerArgKind::String);
    // Assigned directly, so the authored text is cut to the limit without a notification.
    text = initialText;
    if (characterLimit > 0) Utf8::Truncate(text, static_cast<size_t>(characterLimit));
    UpdateVisuals();
}

void TextField::OnDeactivate() {
    Unfocus();
}

// Releases the focus without onEndEdit, unlike deactivation, which ends the edit through Unfocus.
void TextField::OnDestroy() {
    if (IsFocused()) {
        FocusedRef().Reset();
        UiInput::SetTextEntry(false);
    }
}

IRONHULL_REGISTER_COMPONENT(TextField, [](TextField& c, FieldReader& f) {
    ReadEnabled(c, f);
    f("interactable", c.interactable)("text", c.initialText)("characterLimit", c.characterLimit)(
        "textComponent", c.textComponent)("placeholder", c.placeholder)(
        "onValueChanged", c.onValueChanged.bindings)("onEndEdit", c.onEndEdit.bindings);
});

} // namespace engine
