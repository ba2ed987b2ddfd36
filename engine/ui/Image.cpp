#include "engine/ui/Image.h"

#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/UiFields.h"

namespace engine {

void Image::SetTexture(std::shared_ptr<Texture> t) {
    texture = std::move(t);
    uv = {0.f, 0.f, 1.f, 1.f};
}

IRONHULL_REGISTER_COMPONENT(Image, [](Image& c, FieldReader& f) {
    ReadEnabled(c, f);
    f.Color("color", c.color);
    // Kept: a screen made in play names its pictures without a heap call.
    KeptText path;
    f("texture", path);
    if (!path.empty()) {
        c.texture = Texture::Load(path, true);
        if (!c.texture) f.Fail("texture: no texture \"" + path.Str() + "\"");
    }
    f("uv", c.uv)("blocksPointer", c.blocksPointer);
});

} // namespace engine
