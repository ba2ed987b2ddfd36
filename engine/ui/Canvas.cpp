/*
 * Canvases put themselves in one shared list when created and take themselves out when destroyed,
 * while the scale and the canvas of an object are worked out afresh on each call, from the screen
 * size and by walking up the parents.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/platform/Screen.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/UiFields.h"

namespace engine {

namespace {
std::vector<Canvas*>& List() {
    // Room for more canvases than any level holds, so that a screen made in play does not grow it.
    static std::vector<Canvas*> list = [] {
        std::vector<Canvas*> made;
        made.reserve(256);
        return made;
    }();
    return list;
}
} // namespace

// With the default reference of 1280 by 720 matched by height, a screen 1080 pixels high gives
// 1080 / 720 = 1.5. A reference of zero or less gives 1 instead of a division by it.
float Canvas::Scale() const {
    float reference = match == Match::Height ? referenceResolution.y : referenceResolution.x;
    float screen = static_cast<float>(match == Match::Height ? Screen::Height() : Screen::Width());
    return reference > 0.f ? screen / reference : 1.f;
}

void Canvas::OnCreate() {
    List().push_back(this);
}

void Canvas::OnDestroy() {
    auto& list = List();
    // std::remove keeps the order of the others, which the creation order promised by All rests
    // on.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<Canvas*>& Canvas::All() {
    return List();
}

Canvas* Canvas::Of(const Object& object) {
    for (const Node* n = &object.GetNode(); n; n = n->Parent())
        if (Canvas* c = n->GetObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

IRONHULL_REGISTER_COMPONENT(Canvas, [](Canvas& c, FieldReader& f) {
    ReadEnabled(c, f);
    f("referenceResolution", c.referenceResolution)("sortOrder", c.sortOrder);
    f("match", c.match, {{"height", Canvas::Match::Height}, {"width", Canvas::Match::Width}});
});

} // namespace engine
