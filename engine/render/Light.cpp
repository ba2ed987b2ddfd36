/*
 * Keeps a light listed with the Renderer from OnCreate to OnDestroy, picks the sun from that list
 * and reads a light's fields from data.
 */
#include "engine/render/Light.h"

#include "engine/render/MaterialFields.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"

namespace engine {

Light::~Light() {
    // Covers a light destroyed without OnDestroy; otherwise Remove runs a second time.
    Renderer::Remove(this);
}

void Light::OnCreate() {
    Renderer::Add(this);
}

void Light::OnDestroy() {
    Renderer::Remove(this);
}

Light* Light::Sun() {
    Light* best = nullptr;
    for (Light* l : Renderer::Lights()) {
        if (l->type != LightType::Directional || !l->IsActiveAndEnabled()) continue;
        // Equal candidates go to the lower serial, so list order doesn't matter. Serial 9 with
        // shadows still beats serial 7 without.
        if (!best || (l->hasShadows && !best->hasShadows) ||
            (l->hasShadows == best->hasShadows && l->Serial() < best->Serial()))
            best = l;
    }
    return best;
}

IRONHULL_REGISTER_COMPONENT(Light, [](Light& c, FieldReader& f) {
    ReadRenderEnabled(c, f);
    // "type" names the component class in data, so the kind of light goes by another name.
    f("lightType", c.type, {{"Directional", LightType::Directional}, {"Point", LightType::Point}});
    f.Color("color", c.color);
    f("intensity", c.intensity)("range", c.range)("hasShadows", c.hasShadows);
});

} // namespace engine
