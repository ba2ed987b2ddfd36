/*
 * Holds the list's scroll within its content: layout reports both heights, and the offset is
 * clamped to their difference.
 */
#include "engine/ui/VerticalList.h"

#include <algorithm>
#include <cmath>

#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/UiFields.h"

namespace engine {

float VerticalList::MaxScroll() const {
    return std::max(0.f, contentHeight - viewHeight);
}

void VerticalList::SetScroll(float s) {
    // NaN would pass through std::clamp and stay in the offset.
    if (!std::isfinite(s)) s = 0.f;
    scroll = std::clamp(s, 0.f, MaxScroll());
}

void VerticalList::SetExtent(float content, float view) {
    contentHeight = std::max(0.f, content);
    viewHeight = std::max(0.f, view);
    // Re-clamps against the new heights: scroll 200 becomes 100 when content 400 meets view 300.
    SetScroll(scroll);
}

IRONHULL_REGISTER_COMPONENT(VerticalList, [](VerticalList& c, FieldReader& f) {
    ReadEnabled(c, f);
    f("spacing", c.spacing)("padding", c.padding)("wheelStep", c.wheelStep);
});

} // namespace engine
