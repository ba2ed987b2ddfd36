#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace game {

class CanvasEntity;

// The help pages, one shown at a time. Its show/hide handler takes the page as well, so it installs
// the paged handler and no plain one.
class CanvasHelp : public engine::Component {
public:
    engine::Ref<CanvasEntity> entity;
    // The pages, by page number from 0.
    std::vector<engine::Ref<engine::Object>> content;

    void OnCreate() override;

    void Set(bool flag, int type);
    // The close button.
    void ToggleCanvasMenu();
};

} // namespace game
