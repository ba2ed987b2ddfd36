#pragma once

#include <array>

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
class Entity;
class SideWarningArrow;

// The side panel that tracks the dangerous units that announce themselves: it counts them, fills a
// bar as the nearest comes closer, points arrows on a small radar at the nearest and the farthest,
// and has the radio operator call a warning each time it appears.
class CanvasSideWarning : public engine::Component {
public:
    static constexpr int kSlots = 256;
    static constexpr float kInterval = 0.25f;
    // At this distance and beyond the bar is empty.
    static constexpr float kBarRange = 500.f;

    void OnCreate() override;
    void OnUpdate() override;

    // Starts tracking a unit (at most one arrow per unit); with every slot taken it goes untracked.
    void Add(Entity* unit);
    void Remove(Entity* unit);
    // Drops every arrow; after each scene load.
    void RemoveAll();
    // Shows (refused while a scene loads) or hides; each appearance has the operator warn.
    void Set(bool flag);
    static bool HasNearTarget();
    // Another tracked unit lies within `angleLimit` degrees of the one in slot `clientIndex`.
    bool IsListOverlap(int clientIndex, int angleLimit) const;
    // Tracked units whose arrow and unit both exist.
    int Count() const;
    // The slot of the nearest (or farthest) tracked unit; slot 0 when none counts.
    int ChooseSlot(bool nearest) const;
    void HasAnimGoneBack();
    void OnAnimEnd();

    // ---- Fields, in declared order ----
    engine::Ref<engine::Text> content;
    engine::Ref<engine::Node> window;
    engine::Ref<engine::Node> radar;
    engine::Ref<engine::Text> iconText;
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::Image> sliderFill;
    float startTime = 0.f;
    float duration = 0.f;
    bool lastFlag = false;
    engine::Ref<CanvasEntity> entity;
    std::array<engine::Ref<SideWarningArrow>, kSlots> list;
    bool hasAnimGoneBack = false;
    bool isActive = false;
    engine::Ref<SideWarningArrow> near;
    engine::Ref<SideWarningArrow> far;
    static inline engine::Ref<SideWarningArrow> nearList;
    // Scene loads seen since the panel was made.
    int loadCount = 0;
    // The count the panel shows now.
    int shownCount = -1;

private:
    // Empties the slot and hands its arrow back.
    void Release(engine::Ref<SideWarningArrow>& slot);
    engine::Routine Periodic();
    engine::Routine OperatorWarning(int loadCountAtStart);
    void TurnNearAndFar();
    bool Counts(int slot) const;
    // One past the highest slot filled since the list was last emptied: the slots above it are empty.
    int listReach = 0;
};

} // namespace game
