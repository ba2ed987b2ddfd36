#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class CanvasEntity;

// The side panel that shows one message at a time.
class CanvasSideNotice : public engine::Component {
public:
    // Run once when a notice's time has run out.
    using FollowUp = std::function<void()>;

    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    // Asks for a notice of `duration` seconds, with its follow-up.
    void Init(float duration, const std::string& header, const std::string& content, FollowUp followUp);

    void Set(bool flag);
};

} // namespace game
