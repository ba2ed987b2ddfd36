#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace game {

// On the holder of the level buttons: writes each button's number, taken from the digits of its
// name, into the text of the button's second child.
class LevelButton : public engine::Component {
public:
    void OnCreate() override;

    // The digits of `name` as a number in decimal, leading zeros dropped; empty when there are none
    // (or too many to be a level).
    static std::string NumberOf(std::string_view name);
};

} // namespace game
