/*
 * Keeps a list of all created GUI textures and derives from it the sorted stack that both drawing
 * and hit tests use, so what is drawn on top is also hit first. Creation and destruction maintain
 * the list, which holds plain pointers and owns nothing.
 */
#include "engine/ui/GuiTexture.h"

#include <algorithm>

#include "engine/platform/Screen.h"
#include "engine/render/ScreenDraw.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/UiFields.h"

namespace engine {

namespace {
std::vector<GuiTexture*>& List() {
    static std::vector<GuiTexture*> list;
    return list;
}
} // namespace

// Edges count as inside, so a point on an edge shared by two rectangles is in both.
bool GuiTexture::Contains(glm::vec2 p) const {
    return p.x >= pixelRect.x && p.y >= pixelRect.y && p.x <= pixelRect.x + pixelRect.z &&
           p.y <= pixelRect.y + pixelRect.w;
}

void GuiTexture::OnCreate() {
    List().push_back(this);
}

void GuiTexture::OnDestroy() {
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Textures with isDrawn off stay in the stack, as they still take hits. The stable sort keeps
// creation order among equal orders.
std::vector<GuiTexture*> GuiTexture::Stack() {
    std::vector<GuiTexture*> out;
    for (GuiTexture* t : List())
        if (t->IsActiveAndEnabled()) out.push_back(t);
    std::stable_sort(out.begin(), out.end(),
                     [](const GuiTexture* a, const GuiTexture* b) { return a->order < b->order; });
    return out;
}

void GuiTexture::DrawAll(double layer) {
    const float h = static_cast<float>(Screen::Height());
    for (GuiTexture* t : Stack()) {
        if (!t->isDrawn || t->pixelRect.z <= 0.f || t->pixelRect.w <= 0.f) continue;
        ScreenQuad q;
        // Flips to a top-left origin: on a 720-pixel-high screen, y 100 with height 50 becomes 720
        // - 150 = 570.
        q.rect = {t->pixelRect.x, h - (t->pixelRect.y + t->pixelRect.w), t->pixelRect.z, t->pixelRect.w};
        q.texture = t->texture;
        q.color = t->color;
        q.layer = layer;
        ScreenDraw::Queue(std::move(q));
    }
}

IRONHULL_REGISTER_COMPONENT(GuiTexture, [](GuiTexture& c, FieldReader& f) {
    ReadEnabled(c, f);
    KeptText path;
    f("texture", path);
    if (!path.empty()) c.texture = Texture::Load(path);
    f.Color("color", c.color);
    f("pixelRect", c.pixelRect)("order", c.order)("isDrawn", c.isDrawn);
});

} // namespace engine
