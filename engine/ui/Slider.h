#pragma once

#include "engine/core/Ref.h"
#include "engine/resources/UiEvent.h"
#include "engine/ui/Widget.h"

namespace engine {

class RectTransform;

// A value between a minimum and a maximum, dragged from left to right along the slider's rectangle.
// The change notification fires whenever the value actually changes, also when code sets it, and
// never when a set leaves it where it was.
class Slider : public Widget {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    UiEvent<float> onValueChanged;
    // The fill's right anchor and the handle's anchors follow the value (optional).
    Ref<RectTransform> fill;
    Ref<RectTransform> handle;

    float Value() const { return value; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void SetMinValue(float v);
    void SetMaxValue(float v);
    // 0 at the minimum, 1 at the maximum.
    float NormalizedValue() const;

    // The value as authored; clamped on creation without a notification.
    float initialValue = 0.f;

    void OnCreate() override;
    void PointerDown(glm::vec2 position) override;
    void PointerDrag(glm::vec2 position) override;
    void PointerUp(glm::vec2 position, bool isOver) override;
    void PointerCancel() override;
    bool WantsDrag() const override { return true; }

private:
    float Clamped(float v) const;
    void Apply(float v, bool notify);
    void UpdateVisuals();
    void SetFromPointer(glm::vec2 position);
    float value = 0.f;
};

} // namespace engine
