/*
 * Registers the component and lets data set its alpha and its pointer lock by name.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"

namespace engine {

IRONHULL_REGISTER_COMPONENT(CanvasGroup, [](CanvasGroup& c, FieldReader& f) {
    f("alpha", c.alpha)("interactable", c.interactable);
});

} // namespace engine
