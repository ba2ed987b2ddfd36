/*
 * Lays out, animates, draws and feeds input to the UI from callbacks that it hooks into the
 * world's phases. Layout walks the root canvases depth-first into one flat array, parents before
 * children; drawing reads that array forwards and hit tests read it backwards, so what is drawn
 * last is hit first. Event dispatch and drawing each lay out afresh, because handlers and
 * animations may move things in between. Captures outlive a frame and tie a pointer to the widget
 * and list it went down on. Everything shares one static State, which Reset empties.
 */
#include "engine/ui/UiSystem.h"

#include "engine/ui/Gui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/AddressIndex.h"
#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/ScreenDraw.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasAnimator.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Gui.h"
#include "engine/ui/GuiTexture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/VerticalList.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

// A pointer that moves this far (screen pixels) from where it went down inside a scrolling list
// becomes a scroll, and the control it went down on lets go.
constexpr float kDragThreshold = 10.f;

// One laid-out object. The component pointers are looked up anew in each layout and are null where
// the object has no such component. `scale` is the canvas scale handed down the tree; the scales
// of nodes are only in the frame's matrix.
struct Element {
    Object* object = nullptr;
    UiFrame frame;
    float scale = 1.f;
    Widget* widget = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
    VerticalList* list = nullptr;
    // What the element's children are clipped to: its own clip, or a list's view.
    bool childHasClip = false;
    glm::vec4 childClip{0.f};
    // One past the element's last descendant.
    size_t subtreeEnd = 0;
};

// The half-open range [begin, end) of elements that a root canvas and its descendants take up.
struct CanvasPass {
    Canvas* canvas = nullptr;
    size_t begin = 0;
    size_t end = 0;
};

// A pointer that is down. It holds Refs, unlike Element, because it lives across layouts and its
// widget may go away before the pointer is let go.
struct Capture {
    int id = 0;
    Ref<Widget> widget;
    Ref<VerticalList> list;
    glm::vec2 start{0.f};
    glm::vec2 last{0.f};
    bool isScrolling = false;
};

// The box that a list gives to a row, in the list's own space. It stands in for the row's anchors,
// anchored position and size.
struct ListSlot {
    glm::vec2 min{0.f};
    glm::vec2 max{0.f};
};

// Pointers down at once: more fingers than a screen takes.
constexpr size_t kPointerRoom = 16;

struct State {
    State() {
        pointers.reserve(kPointerRoom);
        captures.reserve(kPointerRoom);
    }
    std::vector<Element> elements;
    std::vector<CanvasPass> passes; // drawing order: bottom canvas first
    // Each laid-out object's element, sorted by object once the layout is done.
    std::vector<AddressEntry<Object, size_t>> index;
    std::vector<Canvas*> roots; // the layout's own list, kept for its memory
    std::vector<UiPointer> pointers;
    std::vector<Capture> captures;
};

State& S() {
    static State state;
    return state;
}

// glm stores columns, so m[2] is the translation; points are multiplied on the right.
glm::mat3 Translation(glm::vec2 t) {
    glm::mat3 m(1.f);
    m[2] = glm::vec3(t, 1.f);
    return m;
}

glm::mat3 Rotation(float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    glm::mat3 m(1.f);
    m[0] = glm::vec3(c, s, 0.f);
    m[1] = glm::vec3(-s, c, 0.f);
    return m;
}

glm::mat3 Scaling(glm::vec2 s) {
    glm::mat3 m(1.f);
    m[0][0] = s.x;
    m[1][1] = s.y;
    return m;
}

// The node's turn about its forward axis; positive turns counter-clockwise on screen, as the +Z axis
// of a y-up screen turns x towards y.
float ScreenAngle(const Node& n) {
    // Measures where the turned x axis points on the screen. When it points straight along z it
    // has no direction there, and 0 is used.
    glm::vec3 x = n.LocalRotation() * glm::vec3(1.f, 0.f, 0.f);
    if (std::fabs(x.x) < 1e-7f && std::fabs(x.y) < 1e-7f) return 0.f;
    return std::atan2(x.y, x.x);
}

// Rectangles that do not meet give a minimum above the maximum: Contains then rejects every point,
// and MakeQuad makes the clip zero-sized.
glm::vec4 Intersect(glm::vec4 a, glm::vec4 b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w)};
}

void LayoutChildren(State& s, size_t parent);

// Appends the object and then its descendants, so a subtree is one contiguous run. `slot` is null
// except for the rows of a list. The result is an index because growing the array may move its
// elements.
size_t PlaceElement(State& s, size_t parentIndex, Object& o, const ListSlot* slot) {
    const Element parent = s.elements[parentIndex];
    const UiFrame& pf = parent.frame;
    const float scale = parent.scale;

    RectTransform* rt = o.GetComponent<RectTransform>();
    // These defaults make an object without a RectTransform fill its parent.
    glm::vec2 anchorMin{0.f}, anchorMax{1.f}, pivot{0.5f}, position{0.f}, sizeDelta{0.f};
    if (rt) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        pivot = rt->pivot;
        position = rt->anchoredPosition;
        sizeDelta = rt->sizeDelta;
    }
    glm::vec2 boxMin, boxMax;
    if (slot) {
        // The row's anchored offset is dropped, but its node position and animation offsets still
        // apply below.
        boxMin = slot->min;
        boxMax = slot->max;
        sizeDelta = glm::vec2(0.f);
        position = glm::vec2(0.f);
    } else {
        glm::vec2 parentSize = pf.max - pf.min;
        // With a parent from -100 to 100 and anchors 0.25 and 0.75, the box runs from -50 to 50; a
        // sizeDelta of 20 then makes the element 120 wide.
        boxMin = pf.min + anchorMin * parentSize;
        boxMax = pf.min + anchorMax * parentSize;
    }
    glm::vec2 size = (boxMax - boxMin) + sizeDelta;
    Text* text = o.GetComponent<Text>();
    // A row is left out here because LayoutList has already put the fitted height into its slot.
    if (text && text->fitHeight && !slot) size.y = text->PreferredSize(scale).y;

    // The pivot is placed within the anchor box, not within the final rectangle, so sizeDelta
    // grows the element around it. For a box from -50 to 50 and a width of 120, pivot 0.5 spans
    // -60 to 60 and pivot 0 spans -50 to 70.
    glm::vec2 pivotAt = boxMin + (boxMax - boxMin) * pivot + position;
    const Node& n = o.GetNode();
    pivotAt += glm::vec2(n.LocalPosition());
    float angle = ScreenAngle(n);
    glm::vec2 nodeScale = glm::vec2(n.LocalScale());
    if (rt) {
        pivotAt += rt->animOffset;
        angle += glm::radians(rt->animRotation);
        nodeScale *= rt->animScale;
    }

    Element e;
    e.object = &o;
    e.scale = scale;
    // Applied from right to left: scale, turn, move to the pivot's place in the parent, then the
    // parent's own mapping. In another order the position would itself be turned or scaled by the
    // element.
    e.frame.toScreen = pf.toScreen * Translation(pivotAt) * Rotation(angle) * Scaling(nodeScale);
    e.frame.min = -pivot * size;
    e.frame.max = (glm::vec2(1.f) - pivot) * size;
    e.frame.alpha = pf.alpha;
    e.frame.isInteractable = pf.isInteractable;
    if (CanvasGroup* g = o.GetComponent<CanvasGroup>()) {
        e.frame.alpha *= g->alpha;
        e.frame.isInteractable = e.frame.isInteractable && g->interactable;
    }
    e.frame.hasClip = parent.childHasClip;
    e.frame.clip = parent.childClip;
    e.childHasClip = e.frame.hasClip;
    e.childClip = e.frame.clip;
    e.widget = o.GetComponent<Widget>();
    e.image = o.GetComponent<Image>();
    e.text = text;
    e.list = o.GetComponent<VerticalList>();
    if (e.list && e.list->Enabled()) {
        // The view is the list's axis-aligned screen box, also when the list is turned. A list
        // inside another one clips to the overlap of both.
        glm::vec4 view = e.frame.ScreenBounds();
        e.childClip = e.childHasClip ? Intersect(e.childClip, view) : view;
        e.childHasClip = true;
    }
    size_t index = s.elements.size();
    // The element goes in before its children, which puts it beneath them in drawing order. From
    // here on `e` is only a copy, so subtreeEnd is written through the index.
    s.elements.push_back(e);
    AddAddress(s.index, &o, index);
    LayoutChildren(s, index);
    s.elements[index].subtreeEnd = s.elements.size();
    return index;
}

// Stacks the active children downwards from the top edge in the list's own space, where y falls
// from row to row. A row's height can depend on what is inside it, so each row is placed first and
// measured afterwards; the total then goes to the list as its extent.
void LayoutList(State& s, size_t listIndex, VerticalList& list) {
    const UiFrame lf = s.elements[listIndex].frame;
    const float scale = s.elements[listIndex].scale;
    // The padding is read as x left, y right, z top and w bottom.
    const glm::vec4 pad = list.padding;
    const float left = lf.min.x + pad.x;
    // Side padding wider than the list gives rows of zero width, not a negative one.
    const float right = std::max(left, lf.max.x - pad.y);
    const float scrolled = list.Scroll();
    float y = lf.max.y - pad.z + scrolled;
    float content = pad.z + pad.w;
    bool isFirst = true;
    // Measuring rows needs screen points taken back into list space. A list folded flat by a zero
    // scale has no inverse, so its rows keep their nominal heights.
    const bool canInvert = std::fabs(glm::determinant(lf.toScreen)) > 1e-12f;
    const glm::mat3 toList = canInvert ? glm::inverse(lf.toScreen) : glm::mat3(1.f);

    Object& owner = *s.elements[listIndex].object;
    for (Node* child : owner.GetNode().Children()) {
        Object& o = child->GetObject();
        // Inactive children take up neither height nor spacing.
        if (!o.ActiveInHierarchy()) continue;
        if (!isFirst) {
            y -= list.spacing;
            content += list.spacing;
        }
        isFirst = false;
        // Fitted text goes before sizeDelta. A row with neither starts at height 0 and gets its
        // height from its contents alone.
        float h = 0.f;
        if (RectTransform* rt = o.GetComponent<RectTransform>()) h = rt->sizeDelta.y;
        if (Text* t = o.GetComponent<Text>(); t && t->fitHeight) h = t->PreferredSize(scale).y;
        ListSlot slot{{left, y - h}, {right, y}};
        size_t ci = PlaceElement(s, listIndex, o, &slot);
        // A row is as tall as its own rectangle, or as far down as anything inside it reaches.
        float bottom = y - h;
        if (canInvert)
            for (size_t k = ci + 1; k < s.elements[ci].subtreeEnd; ++k) {
                // A descendant's frame maps straight to the screen, so its corners are brought
                // back through `toList` to be compared with y.
                const UiFrame& f = s.elements[k].frame;
                for (glm::vec2 corner :
                     {f.min, glm::vec2(f.max.x, f.min.y), f.max, glm::vec2(f.min.x, f.max.y)}) {
                    glm::vec2 local = glm::vec2(toList * glm::vec3(f.ToScreen(corner), 1.f));
                    bottom = std::min(bottom, local.y);
                }
            }
        // If a row starts at 0 with height 30 and something inside reaches down to -45, it counts
        // as 45 and the next row starts at -45 less the spacing.
        content += y - bottom;
        y = bottom;
    }
    list.SetExtent(content, lf.max.y - lf.min.y);
    if (float clamped = list.Scroll(); clamped != scrolled) {
        // The content shrank under the scroll: move the rows back so that they stay in view.
        glm::vec2 shift = glm::vec2(lf.toScreen * glm::vec3(0.f, clamped - scrolled, 0.f));
        glm::mat3 move = Translation(shift);
        // The array still ends with the list's last descendant at this point, so running to its
        // end moves nothing else.
        for (size_t k = listIndex + 1; k < s.elements.size(); ++k)
            s.elements[k].frame.toScreen = move * s.elements[k].frame.toScreen;
    }
}

// An enabled list places its children itself; under a disabled one they follow their own anchors
// again. The object and list are held directly, not through the element, because placing children
// can move the array.
void LayoutChildren(State& s, size_t parent) {
    Object& o = *s.elements[parent].object;
    if (VerticalList* list = s.elements[parent].list; list && list->Enabled()) {
        LayoutList(s, parent, *list);
        return;
    }
    for (Node* child : o.GetNode().Children()) {
        Object& c = child->GetObject();
        if (c.ActiveInHierarchy()) PlaceElement(s, parent, c, nullptr);
    }
}

// A canvas below another one is laid out as an ordinary element of the outer canvas; counting it
// as a root too would lay it out twice.
bool IsRootCanvas(const Canvas& c) {
    for (const Node* n = c.GetNode().Parent(); n; n = n->Parent())
        if (n->GetObject().GetComponent<Canvas>()) return false;
    return true;
}

// The root element covers the whole screen, with its origin at the bottom left and no use of a
// RectTransform. A screen of 1920 by 1080 at scale 2 becomes 960 by 540 units. The lower bound on
// the scale keeps that division finite.
void LayoutCanvas(State& s, Canvas& canvas) {
    const float scale = std::max(canvas.Scale(), 1e-6f);
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    Object& o = canvas.GetObject();
    CanvasPass pass;
    pass.canvas = &canvas;
    pass.begin = s.elements.size();

    Element e;
    e.object = &o;
    e.scale = scale;
    e.frame.toScreen = Scaling(glm::vec2(scale));
    e.frame.min = glm::vec2(0.f);
    e.frame.max = glm::vec2(w, h) / scale;
    if (CanvasGroup* g = o.GetComponent<CanvasGroup>()) {
        e.frame.alpha = g->alpha;
        e.frame.isInteractable = g->interactable;
    }
    e.widget = o.GetComponent<Widget>();
    e.image = o.GetComponent<Image>();
    e.text = o.GetComponent<Text>();
    e.list = o.GetComponent<VerticalList>();
    size_t index = s.elements.size();
    s.elements.push_back(e);
    AddAddress(s.index, &o, index);
    LayoutChildren(s, index);
    s.elements[index].subtreeEnd = s.elements.size();
    pass.end = s.elements.size();
    s.passes.push_back(pass);
}

// ---------------------------------------------------------------- drawing

// The quad that shows the part [lmin, lmax] of an element's own space.
bool MakeQuad(const UiFrame& f, glm::vec2 lmin, glm::vec2 lmax, float screenHeight, ScreenQuad& q) {
    // The matrix columns are the element's x axis, y axis and origin on screen; the axis lengths
    // are pixels per unit.
    glm::vec2 ax = glm::vec2(f.toScreen[0]);
    glm::vec2 ay = glm::vec2(f.toScreen[1]);
    glm::vec2 origin = glm::vec2(f.toScreen[2]);
    float sx = glm::length(ax), sy = glm::length(ay);
    if (sx <= 0.f || sy <= 0.f) return false;
    // A negative cross product means that one axis is flipped. The angle comes from the x axis
    // alone, so the flip goes into y, by mirroring the rectangle about the origin and swapping the
    // v coordinates. A scale of -1 in x thus becomes a half turn plus a flip in y, which is the
    // same picture.
    bool isMirrored = ax.x * ay.y - ax.y * ay.x < 0.f;
    float width = (lmax.x - lmin.x) * sx;
    float height = (lmax.y - lmin.y) * sy;
    if (width <= 0.f || height <= 0.f) return false;
    // Before the turn, the rectangle around the pivot in pixels, y up; a mirrored frame flips y.
    float x0 = lmin.x * sx;
    float yTop = isMirrored ? -lmin.y * sy : lmax.y * sy;
    float left = origin.x + x0;
    // Frames count y from the bottom and quads from the top: with a screen height of 1080, an
    // origin at 100 and yTop 50, the top is 930.
    float top = screenHeight - (origin.y + yTop);
    q.rect = {left, top, width, height};
    // The pivot is a fraction of the quad measured from its top left, and may lie outside 0 to 1
    // when the quad does not cover the element's origin.
    q.pivot = {(origin.x - left) / width, ((screenHeight - origin.y) - top) / height};
    q.rotationDegrees = glm::degrees(std::atan2(ax.y, ax.x));
    if (isMirrored) std::swap(q.uv.y, q.uv.w);
    // The clip goes from two corners with y up to left, top, width and height with y down.
    if (f.hasClip)
        q.clip = {f.clip.x, screenHeight - f.clip.w, std::max(0.f, f.clip.z - f.clip.x),
                  std::max(0.f, f.clip.w - f.clip.y)};
    return true;
}

void DrawImage(const Element& e, const Image& image, double layer, float screenHeight) {
    ScreenQuad q;
    q.uv = image.uv;
    if (!MakeQuad(e.frame, e.frame.min, e.frame.max, screenHeight, q)) return;
    // The widget's tint colours the image only; DrawText does not apply it.
    glm::vec4 tint = e.widget ? e.widget->Tint() : glm::vec4(1.f);
    q.color = image.color * tint * glm::vec4(1.f, 1.f, 1.f, e.frame.alpha);
    if (q.color.a <= 0.f) return;
    q.texture = image.texture;
    q.layer = layer;
    ScreenDraw::Queue(std::move(q));
}

void DrawText(const Element& e, const Text& text, double layer, float screenHeight) {
    std::shared_ptr<Texture> t = text.Rendered(e.scale);
    if (!t) return;
    // The texture is made for the canvas scale, so dividing by that scale gives canvas units, and
    // a texture pixel covers one screen pixel while no node scales it.
    glm::vec2 size = glm::vec2(static_cast<float>(t->Width()), static_cast<float>(t->Height())) / e.scale;
    const glm::vec2 min = e.frame.min, max = e.frame.max;
    // The alignment counts along rows from the top left: 5 gives column 2 and row 1, the right
    // edge at middle height.
    int a = static_cast<int>(text.alignment);
    int column = a % 3, row = a / 3;
    float x = column == 0 ? min.x : column == 1 ? (min.x + max.x - size.x) * 0.5f : max.x - size.x;
    float y = row == 0 ? max.y - size.y : row == 1 ? (min.y + max.y - size.y) * 0.5f : min.y;
    ScreenQuad q;
    if (!MakeQuad(e.frame, {x, y}, {x + size.x, y + size.y}, screenHeight, q)) return;
    q.color = text.color * glm::vec4(1.f, 1.f, 1.f, e.frame.alpha);
    if (q.color.a <= 0.f) return;
    q.texture = std::move(t);
    q.layer = layer;
    ScreenDraw::Queue(std::move(q));
}

// ---------------------------------------------------------------- pointers

VerticalList* ScrollableListAt(State& s, glm::vec2 point) {
    // Goes from front to back, so an inner list is found before the one around it. The unsigned
    // index is compared before it is decremented, which ends the loop at `begin` without wrapping.
    for (auto p = s.passes.rbegin(); p != s.passes.rend(); ++p)
        for (size_t i = p->end; i-- > p->begin;) {
            const Element& e = s.elements[i];
            if (e.list && e.list->IsActiveAndEnabled() && e.list->CanScroll() && e.frame.Contains(point))
                return e.list;
        }
    return nullptr;
}

void ScrollByScreen(VerticalList& list, glm::vec2 screenDelta) {
    const UiFrame* f = UiSystem::FrameOf(list.GetObject());
    if (!f) return;
    // A movement has no origin, so only the linear part is inverted. At scale 2, a drag of 10
    // pixels upwards scrolls by 5 units.
    glm::mat2 linear(glm::vec2(f->toScreen[0]), glm::vec2(f->toScreen[1]));
    if (std::fabs(glm::determinant(linear)) < 1e-12f) return;
    // Dragging up moves the rows up, which scrolls further down the list.
    list.ScrollBy((glm::inverse(linear) * screenDelta).y);
}

// The result is good only until `captures` changes: adding may move the array, and Release shifts
// its entries.
Capture* FindCapture(State& s, int id) {
    for (Capture& c : s.captures)
        if (c.id == id) return &c;
    return nullptr;
}

void Release(State& s, int id) {
    s.captures.erase(
        std::remove_if(s.captures.begin(), s.captures.end(), [id](const Capture& c) { return c.id == id; }),
        s.captures.end());
}

void PointerBegan(State& s, const UiPointer& p) {
    // A pointer that begins again without having ended is cancelled first, which keeps at most one
    // capture per id.
    if (Capture* old = FindCapture(s, p.id)) {
        if (Widget* w = old->widget.Get()) w->PointerCancel();
        Release(s, p.id);
    }
    Widget* hit = UiSystem::HitTest(p.position);
    // A null hit casts to null, so a press on nothing also takes the focus away from the field
    // that has it.
    TextField* field = dynamic_cast<TextField*>(hit);
    if (TextField* focused = TextField::Focused(); focused && focused != field) focused->Unfocus();
    if (field) field->Focus();
    Capture c;
    c.id = p.id;
    c.widget = Ref<Widget>(hit);
    c.list = Ref<VerticalList>(ScrollableListAt(s, p.position));
    c.start = c.last = p.position;
    // Stored even when no widget was hit, because a press between the controls of a list can still
    // scroll it.
    s.captures.push_back(c);
    if (hit) hit->PointerDown(p.position);
}

void PointerMoved(State& s, const UiPointer& p) {
    Capture* c = FindCapture(s, p.id);
    if (!c) return;
    Widget* w = c->widget.Get();
    // The distance is taken from the start, so a slow movement adds up until it passes the
    // threshold. A widget that wants drags keeps its pointer.
    if (!c->isScrolling && c->list && !(w && w->WantsDrag()) &&
        glm::length(p.position - c->start) > kDragThreshold) {
        // There is no way back from scrolling until the pointer is let go, and the cancelled
        // widget is forgotten, so it gets no PointerUp.
        c->isScrolling = true;
        if (w) w->PointerCancel();
        c->widget.Reset();
        w = nullptr;
    }
    if (c->isScrolling) {
        // Only the step since the last position scrolls; movement from earlier frames, before the
        // threshold was passed, is not made up for.
        if (VerticalList* list = c->list.Get()) ScrollByScreen(*list, p.position - c->last);
    } else if (w && p.position != c->last) {
        w->PointerDrag(p.position);
    }
    c->last = p.position;
}

void PointerEnded(State& s, const UiPointer& p, bool isCancelled) {
    Capture* c = FindCapture(s, p.id);
    if (!c) return;
    // The widget is copied out and the capture released before any handler runs, because `c`
    // dangles after the release and a handler should find the pointer already gone.
    Ref<Widget> widget = c->widget;
    Release(s, p.id);
    Widget* w = widget.Get();
    if (!w) return;
    if (isCancelled) {
        w->PointerCancel();
        return;
    }
    // Handlers of earlier pointers may have moved things: test against this moment's layout.
    bool isOver = UiSystem::HitTest(p.position) == w;
    w->PointerUp(p.position, isOver);
}

// Nothing reads this constant; initialising it is what connects the UI to the world's phases and
// to the reset.
[[maybe_unused]] const bool kHooked = [] {
    World::AddPhaseCallback(World::Phase::UiEvents, [] { UiSystem::DispatchEvents(); });
    World::AddPhaseCallback(World::Phase::Animation, [] { UiSystem::AdvanceAnimations(); });
    World::AddPhaseCallback(World::Phase::Render, [] { UiSystem::Draw(); });
    World::SetBeforeGuiHook([](Component&) { Gui::BeginComponent(); });
    Statics::OnReset([] { UiSystem::Reset(); });
    return true;
}();

} // namespace

// Makes room ahead of time so that Layout need not allocate for its arrays. Numbers that are too
// small only mean that the arrays grow later.
void UiSystem::ReserveLayout(size_t elements, size_t canvases) {
    State& s = S();
    s.elements.reserve(elements);
    s.index.reserve(elements);
    s.passes.reserve(canvases);
    s.roots.reserve(canvases);
}

// Rebuilds the arrays from nothing while keeping their memory. Frame pointers and element indices
// obtained earlier no longer hold afterwards.
void UiSystem::Layout() {
    State& s = S();
    s.elements.clear();
    s.passes.clear();
    s.index.clear();
    std::vector<Canvas*>& canvases = s.roots;
    canvases.clear();
    for (Canvas* c : Canvas::All())
        if (!c->IsDestroyed() && c->IsActiveAndEnabled() && IsRootCanvas(*c)) canvases.push_back(c);
    // Stable: equal sort orders keep creation order, the later one on top. An insertion sort, since
    // std::stable_sort takes a buffer from the heap and there are only a few canvases.
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && canvases[j]->sortOrder < canvases[j - 1]->sortOrder; --j)
            std::swap(canvases[j], canvases[j - 1]);
    for (Canvas* c : canvases)
        LayoutCanvas(s, *c);
    SortAddresses(s.index);
}

namespace {

// The element laid out last for the object, or nullptr. Frames are asked for between layouts, never
// during one, so the index is sorted.
const Element* ElementOf(const State& s, const Object& object) {
    const size_t* at = FindAddress(s.index, &object);
    return at && *at < s.elements.size() ? &s.elements[*at] : nullptr;
}

} // namespace

// Null for an object that the last layout did not reach, such as an inactive one. The pointer
// leads into the element array, so it must not be kept past the next Layout or Reset.
const UiFrame* UiSystem::FrameOf(const Object& object) {
    const Element* e = ElementOf(S(), object);
    return e && e->object == &object ? &e->frame : nullptr;
}

// An object that was not laid out gets 1.
float UiSystem::ScaleOf(const Object& object) {
    const Element* e = ElementOf(S(), object);
    return e ? e->scale : 1.f;
}

// The first element from the front that decides ends the search: a usable widget takes the point,
// and an image that blocks pointers ends it with null. Anything else lets the point through, so a
// plain label does not cover the button behind it.
Widget* UiSystem::HitTest(glm::vec2 point) {
    State& s = S();
    for (auto p = s.passes.rbegin(); p != s.passes.rend(); ++p) {
        if (p->canvas->IsDestroyed() || !p->canvas->IsActiveAndEnabled()) continue;
        for (size_t i = p->end; i-- > p->begin;) {
            const Element& e = s.elements[i];
            // Elements that handlers switched off since the layout drop out at once.
            if (e.object->IsDestroyed() || !e.object->ActiveInHierarchy()) continue;
            if (!e.frame.Contains(point)) continue;
            // The widget is asked before the image, so a button that is not interactable but has a
            // blocking image still shields what lies behind it.
            if (e.widget && e.frame.isInteractable && e.widget->IsInteractable()) return e.widget;
            if (e.image && e.image->blocksPointer && e.image->IsActiveAndEnabled()) return nullptr;
        }
    }
    return nullptr;
}

// The layout comes first so that pointers meet current positions. Typed text comes last, so it
// goes to the field that a press in the same frame has just focused.
void UiSystem::DispatchEvents() {
    State& s = S();
    Layout();
    UiInput::Pointers(s.pointers);
    for (const UiPointer& p : s.pointers) {
        switch (p.phase) {
        case UiPointer::Phase::Began:
            PointerBegan(s, p);
            break;
        case UiPointer::Phase::Moved:
        // A resting pointer can share this path because PointerMoved sends a drag only when the
        // position has changed.
        case UiPointer::Phase::Stationary:
            PointerMoved(s, p);
            break;
        case UiPointer::Phase::Ended:
            PointerEnded(s, p, false);
            break;
        case UiPointer::Phase::Canceled:
            PointerEnded(s, p, true);
            break;
        }
    }
    // Wheel up is positive but leads back towards the top of the list, hence the minus sign: 2
    // steps with a wheelStep of 30 scroll by -60.
    if (float steps = UiInput::ScrollSteps(); steps != 0.f)
        if (VerticalList* list = ScrollableListAt(s, UiInput::MousePosition()))
            list->ScrollBy(-steps * list->wheelStep);

    if (TextField* field = TextField::Focused()) {
        // A field that was switched off while focused gives up the focus, and the typed text is
        // not taken from the input.
        if (!field->IsInteractable()) {
            field->Unfocus();
        } else {
            // Text goes in before backspace and return are looked at: "ab" typed into an empty
            // field together with a backspace leaves "a".
            std::string typed = UiInput::TakeText();
            if (!typed.empty()) field->Type(typed);
            if (UiInput::BackspacePressed()) field->Backspace();
            if (UiInput::SubmitPressed()) field->Unfocus();
        }
    }
}

void UiSystem::AdvanceAnimations() {
    CanvasAnimator::AdvanceAll(Clock::UnscaledDeltaTime());
}

void UiSystem::Draw() {
    State& s = S();
    Layout();
    const float screenHeight = static_cast<float>(Screen::Height());
    for (const CanvasPass& pass : s.passes) {
        // Sort orders live in a 16-bit range, well below the GUI-layer textures and the GUI pass.
        const double layer = static_cast<double>(std::clamp(pass.canvas->sortOrder, -32768, 32767));
        // All elements of a canvas share one layer and are queued in array order, parents before
        // children and an element's image before its text.
        for (size_t i = pass.begin; i < pass.end; ++i) {
            const Element& e = s.elements[i];
            if (e.frame.alpha <= 0.f) continue;
            if (e.image && e.image->Enabled()) DrawImage(e, *e.image, layer, screenHeight);
            if (e.text && e.text->Enabled()) DrawText(e, *e.text, layer, screenHeight);
        }
    }
    GuiTexture::DrawAll(kGuiTextureLayer);
    // The GUI pass follows the render phase: it starts from white, identity and depth 1.
    Gui::BeginPass();
}

// Captures are dropped without a PointerCancel, so their widgets are not told. The list of roots
// is left alone because Layout clears it before use.
void UiSystem::Reset() {
    State& s = S();
    s.elements.clear();
    s.passes.clear();
    s.index.clear();
    s.captures.clear();
    s.pointers.clear();
    Gui::BeginPass();
}

} // namespace engine
