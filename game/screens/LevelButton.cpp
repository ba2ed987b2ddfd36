#include "game/screens/LevelButton.h"

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Text.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(LevelButton);

namespace {
// More digits than any level number has: such a name is not a level.
constexpr size_t kMaxDigits = 6;
} // namespace

std::string LevelButton::NumberOf(std::string_view name) {
    std::string digits;
    for (char ch : name)
        if (ch >= '0' && ch <= '9') digits.push_back(ch);
    const size_t first = digits.find_first_not_of('0');
    if (digits.empty()) return {};
    if (first == std::string::npos) return "0";
    digits.erase(0, first);
    if (digits.size() > kMaxDigits) return {};
    return digits;
}

void LevelButton::OnCreate() {
    // Runs before the buttons' own creation (the holder comes first), so they find their numbers.
    for (engine::Node* child : GetNode().Children()) {
        engine::Node* label = child->GetChild(1);
        if (!label) continue;
        engine::Text* text = label->GetObject().GetComponent<engine::Text>();
        if (!text) continue;
        // A name without a number writes nothing, and the button stays locked.
        std::string number = NumberOf(child->GetObject().Name());
        if (!number.empty()) text->SetText(std::move(number));
    }
}

} // namespace game
