#pragma once

#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/resources/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

class Text;

// A one-line text entry. A pointer going down on it gives it the keyboard focus (a press anywhere
// else takes it away); while focused, typed text is appended and backspace removes the last
// character. The character limit counts code points, so "Zoë" is three characters, and nothing past
// the limit can be typed or set.
class TextField : public Widget {
public:
    // 0 for no limit.
    int characterLimit = 0;
    // Shows the text; game code reads the typed name from it.
    Ref<Text> textComponent;
    // Shown while the text is empty (optional).
    Ref<Text> placeholder;
    UiEvent<std::string> onValueChanged;
    // When the focus goes.
    UiEvent<std::string> onEndEdit;
    // The text as authored.
    std::string initialText;

    const std::string& GetText() const { return text; }
    // Cut to the limit; notifies when the text changes.
    void SetText(std::string s);
    void SetCharacterLimit(int limit);

    // Typed input: control characters are dropped and the limit is kept.
    void Type(std::string_view utf8);
    void Backspace();

    bool IsFocused() const;
    void Focus();
    void Unfocus();
    static TextField* Focused();

    void OnCreate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    void UpdateVisuals();
    std::string text;
};

} // namespace engine
