#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Image;
class Node;
class Slider;
class Text;
} // namespace engine

namespace game {

class CanvasEntity;

// The side panel that shows the hull's hit points for 6 s after each change.
class CanvasSideHullNotify : public engine::Component {
public:
    static constexpr float kInterval = 0.25f;
    static constexpr float kShowFor = 6.f;

    void OnCreate() override;

    void Set(bool flag);
    // The hull points at the start of a level, so that the start itself shows nothing.
    void SetInitialHp(float curHp);
    void HasAnimGoneBack();
    void OnAnimEnd();

    // ---- Fields, in declared order ----
    engine::Ref<engine::Text> content;
    engine::Ref<engine::Node> window;
    engine::Ref<engine::Text> iconText;
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::Image> sliderFill;
    float startTime = 0.f;
    float duration = 0.f;
    engine::Ref<CanvasEntity> entity;
    bool hasAnimGoneBack = false;
    bool isActive = false;
    float lastHp = 0.f;
    // The hull points the panel shows now; none yet at first.
    float shownHp = -1.f;

private:
    engine::Routine Periodic();
};

} // namespace game
