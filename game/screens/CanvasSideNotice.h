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
    using FollowUp = std::function<void()>;

    engine::Ref<CanvasEntity> entity;

    void OnCreate() override;

    void Set(bool flag);
    // Asks for a notice of `duration` seconds with a header and a text.
    void Init(float duration, const std::string& header, const std::string& content, FollowUp followUp);
};

} // namespace game
