#include "engine/render/MaterialFields.h"

#include "engine/core/BlockRecycler.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/resources/FieldReader.h"

namespace engine {

void ReadFields(std::shared_ptr<Material>& material, FieldReader& f) {
    // Every renderer of every instance made in play reads its material: the name and the texture are
    // read into strings kept from one read to the next (a read never nests in another).
    thread_local std::string name;
    thread_local std::string texture;
    name.clear();
    texture.clear();
    ShaderKind kind = ShaderKind::Lit;
    glm::vec4 color(1.f), tint(1.f);
    float slice = 0.f;
    f("name", name);
    f("shader", kind,
      {{"unlit", ShaderKind::Unlit},
       {"lit", ShaderKind::Lit},
       {"additive", ShaderKind::Additive},
       {"dissolve", ShaderKind::Dissolve}});
    const bool hasColor = f.Has("color");
    const bool hasTint = f.Has("tintColor");
    if (hasColor) f.Color("color", color);
    if (hasTint) f.Color("tintColor", tint);
    f("sliceAmount", slice)("texture", texture);
    if (f.Failed()) return;
    if (!texture.empty() && !Texture::Load(texture, true)) {
        f.Fail("texture: no texture \"" + texture + "\"");
        return;
    }
    if (!name.empty()) {
        if (auto shared = Material::Named(name)) {
            material = shared;
            return;
        }
    }
    // An unnamed material is the renderer's own, made with every instance and dropped with it.
    material = std::allocate_shared<Material>(ListAllocator<Material>{}, kind, name);
    if (hasColor) material->SetColor("_Color", color);
    if (hasTint) material->SetColor("_TintColor", tint);
    if (slice != 0.f) material->SetFloat("_SliceAmount", slice);
    if (!texture.empty()) material->SetMainTexture(texture);
    if (!name.empty()) Material::Register(material);
}

void ReadRenderEnabled(Component& component, FieldReader& f) {
    bool isEnabled = component.Enabled();
    f("enabled", isEnabled);
    if (!isEnabled) component.SetEnabled(false);
}

} // namespace engine
