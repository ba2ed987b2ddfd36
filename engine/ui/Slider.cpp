/*
 * Turns pointer positions and values set by code into one clamped value, then moves the fill and
 * handle to match. Both routes end in Apply, which compares, stores, redraws and then notifies, so
 * a handler reads the new value.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFields.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// Accepts a minimum above the maximum by ordering them first. NaN becomes the lower bound, since
// clamp would let it through.
float Slider::Clamped(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::Apply(float v, bool notify) {
    float next = Clamped(v);
    if (next == value) return;
    value = next;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value);
}

void Slider::SetValue(float v) {
    Apply(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Apply(v, false);
}

void Slider::SetMinValue(float v) {
    minValue = v;
    Apply(value, true);
    // Apply redraws only when the value changes, but a new range moves the handle even if it does
    // not: 5 is at 0.5 in 0..10 and at 0.25 in 0..20.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    maxValue = v;
    Apply(value, true);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    // An empty range would divide by zero.
    if (maxValue == minValue) return 0.f;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    if (RectTransform* f = fill.Get()) f->anchorMax.x = t;
    if (RectTransform* h = handle.Get()) h->anchorMin.x = h->anchorMax.x = t;
}

void Slider::OnCreate() {
    // Stored directly rather than through Apply, so creation sends no notification.
    value = Clamped(initialValue);
    onValueChanged.Bind(*this, HandlerArgKind::Float);
    UpdateVisuals();
}

void Slider::SetFromPointer(glm::vec2 position) {
    const UiFrame* frame = UiSystem::FrameOf(GetObject());
    if (!frame) return;
    glm::vec2 p = frame->ToLocal(position);
    float width = frame->max.x - frame->min.x;
    // A position that is not finite would otherwise throw the value to an end of the range.
    if (!std::isfinite(p.x) || width <= 0.f) return;
    float t = std::clamp((p.x - frame->min.x) / width, 0.f, 1.f);
    // A pointer a quarter of the way along a 0..20 slider sets 5.
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::PointerDown(glm::vec2 position) {
    if (!IsInteractable()) return;
    isPressed = true;
    SetFromPointer(position);
}

void Slider::PointerDrag(glm::vec2 position) {
    // A drag counts only after a press this slider accepted.
    if (!isPressed || !IsInteractable()) return;
    SetFromPointer(position);
}

void Slider::PointerUp(glm::vec2, bool) {
    isPressed = false;
}
void Slider::PointerCancel() {
    isPressed = false;
}

IRONHULL_REGISTER_COMPONENT(Slider, [](Slider& c, FieldReader& f) {
    ReadEnabled(c, f);
    f("interactable", c.interactable)("minValue", c.minValue)("maxValue", c.maxValue)(
        "wholeNumbers", c.wholeNumbers)("value", c.initialValue)("onValueChanged", c.onValueChanged.bindings)(
        "fill", c.fill)("handle", c.handle);
});

} // namespace engine
