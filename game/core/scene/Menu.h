#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

// The menu scene's music: it starts, looped, a moment after the scene does.
class Menu : public engine::Component {
public:
    void OnCreate() override;

    // The clip's name.
    std::string music1;

private:
    engine::Routine PlayMenuMusic();
};

} // namespace game
