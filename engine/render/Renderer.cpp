/*
 * Keeps the lists of live render components and drives the current backend through each frame. In
 * the Render phase RenderFrame steps effects, opens the backend's frame, gathers the scene, and
 * sends shadows and then one view per camera; in AfterFrame, FinishFrame adds the queued screen
 * quads and closes the frame. Both share one State, whose isFrameOpen also tells RenderCamera
 * whether the gathered data can be reused. Components must sign out before they die, since the
 * lists hold plain pointers.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullBackend.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RendererState.h"
#include "engine/render/ScreenDraw.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/Window.h"

namespace engine {

// Frame steps that live in RendererFrame.cpp.
namespace render_detail {
void StepEffects(Renderer::State& s, float dt);
void GatherItems(Renderer::State& s);
void BuildLighting(Renderer::State& s);
void BuildShadowPass(Renderer::State& s, const Camera* camera);
bool BuildViewPass(Renderer::State& s, const Camera& camera, ViewPass& pass);
} // namespace render_detail

namespace {
// The value is unused; its initialiser runs at static initialisation and hooks drawing into the
// world's phases. A reset empties the null backend's record, if that is the backend in use, and
// the queued quads.
[[maybe_unused]] const bool kHooked = [] {
    World::AddPhaseCallback(World::Phase::Render, [] { Renderer::RenderFrame(); });
    World::AddPhaseCallback(World::Phase::AfterFrame, [] { Renderer::FinishFrame(); });
    Statics::OnReset([] {
        if (NullBackend* n = Renderer::Null()) n->Reset();
        ScreenDraw::Clear();
    });
    return true;
}();

} // namespace

// renderSlot is both the index in the list and the mark of membership, with -1 meaning signed out,
// so signing in twice adds nothing.
template <class T> void Renderer::SignIn(std::vector<T*>& list, T* item) {
    if (item->renderSlot >= 0) return;
    item->renderSlot = static_cast<int32_t>(list.size());
    list.push_back(item);
}

// Signing out again is harmless, which matters because a particle system does it in both OnDestroy
// and its destructor. The entry must also be this very item before anything is erased.
template <class T> void Renderer::SignOut(std::vector<T*>& list, T* item) {
    const int32_t slot = item->renderSlot;
    if (slot < 0 || static_cast<size_t>(slot) >= list.size() || list[static_cast<size_t>(slot)] != item)
        return;
    // Keeps sign-in order: cameras of equal depth draw in it, and particles step in it.
    list.erase(list.begin() + slot);
    // Everything behind the gap moved down one, so the stored slots must follow: erasing slot 1 of
    // 4 turns slots 2 and 3 into 1 and 2.
    for (size_t i = static_cast<size_t>(slot); i < list.size(); ++i)
        list[i]->renderSlot = static_cast<int32_t>(i);
    item->renderSlot = -1;
}

// Built on first use, so callers running during static initialisation find it ready. It starts
// with a null backend, so Backend() has an object to return before any window exists.
Renderer::State& Renderer::Instance() {
    static State state = [] {
        State s;
        auto null = std::make_unique<NullBackend>();
        s.null = null.get();
        s.backend = std::move(null);
        return s;
    }();
    return state;
}

void Renderer::UseNull() {
    State& s = Instance();
    auto null = std::make_unique<NullBackend>();
    // A non-owning pointer to the object `backend` owns; UseGL sets it to null when it replaces
    // that object.
    s.null = null.get();
    s.backend = std::move(null);
    s.isGL = false;
    s.window = nullptr;
}

bool Renderer::UseGL(Window& window) {
    State& s = Instance();
    if (!window.Handle()) {
        Log::Write("engine: the GL renderer needs an open window; drawing stays headless");
        return false;
    }
    // Built aside and checked first, so a failed start leaves the present backend and state
    // untouched.
    auto gl = std::make_unique<GlBackend>(window);
    if (!gl->IsReady()) {
        Log::Write("engine: the GL renderer could not start; drawing stays headless");
        return false;
    }
    s.backend = std::move(gl);
    s.null = nullptr;
    s.isGL = true;
    s.window = &window;
    return true;
}

bool Renderer::IsGL() {
    return Instance().isGL;
}

RenderBackend& Renderer::Backend() {
    return *Instance().backend;
}

NullBackend* Renderer::Null() {
    return Instance().null;
}

void Renderer::WindowClosing(Window& window) {
    // Closing some other window changes nothing. For the one in use, the GL backend built on it is
    // replaced and the stored pointer dropped.
    if (Instance().window == &window) UseNull();
}

void Renderer::RenderFrame() {
    State& s = Instance();
    s.stats = Stats{};
    render_detail::StepEffects(s, Clock::DeltaTime());
    s.backend->BeginFrame(Screen::Width(), Screen::Height());
    s.isFrameOpen = true;
    render_detail::GatherItems(s);
    render_detail::BuildLighting(s);

    s.cameraOrder.clear();
    for (Camera* c : s.cameras)
        if (c->IsActiveAndEnabled()) s.cameraOrder.push_back(c);
    // Cameras that feed render textures first, so a screen camera could show their pictures; then by
    // depth, then in creation order. (std::sort with a full order: stable_sort allocates every frame.)
    std::sort(s.cameraOrder.begin(), s.cameraOrder.end(), [](const Camera* a, const Camera* b) {
        // A texture camera of depth 5 therefore draws before a screen camera of depth 0; depth
        // counts only within each group.
        bool ta = a->targetTexture != nullptr, tb = b->targetTexture != nullptr;
        if (ta != tb) return ta;
        if (a->depth != b->depth) return a->depth < b->depth;
        return a->Serial() < b->Serial();
    });

    // One shadow pass serves all the frame's views. It is built for the first perspective screen
    // camera that receives shadows, or failing that the first camera in order; with no active
    // camera the pointer stays null.
    const Camera* shadowCamera = nullptr;
    for (const Camera* c : s.cameraOrder)
        if (!c->targetTexture && !c->isOrthographic && c->receivesShadows) {
            shadowCamera = c;
            break;
        }
    if (!shadowCamera && !s.cameraOrder.empty()) shadowCamera = s.cameraOrder.front();
    render_detail::BuildShadowPass(s, shadowCamera);
    if (s.shadow.isEnabled) s.backend->DrawShadows(s.shadow);

    ViewPass pass;
    for (const Camera* c : s.cameraOrder) {
        // A camera whose pass is not built is neither drawn nor counted in the stats.
        if (!render_detail::BuildViewPass(s, *c, pass)) continue;
        s.backend->DrawView(pass, s.lighting, s.shadow);
        ++s.stats.views;
    }
}

void Renderer::FinishFrame() {
    State& s = Instance();
    // If RenderFrame did not open a frame, an empty one is opened here, so the quads and EndFrame
    // still have a BeginFrame before them.
    if (!s.isFrameOpen) s.backend->BeginFrame(Screen::Width(), Screen::Height());
    const auto& queued = ScreenDraw::Queued();
    s.quadOrder.clear();
    for (const ScreenQuad& q : queued)
        s.quadOrder.push_back(&q);
    // The quads sit in one array in call order, so their addresses break ties in call order.
    std::sort(s.quadOrder.begin(), s.quadOrder.end(), [](const ScreenQuad* a, const ScreenQuad* b) {
        // Quads A, B and C queued on layers 1, 0 and 1 draw as B, A, C.
        if (a->layer != b->layer) return a->layer < b->layer;
        return a < b;
    });
    s.stats.screenQuads = static_cast<int>(s.quadOrder.size());
    s.stats.screenQuadBatches = ScreenDraw::DrawCount(s.quadOrder);
    s.backend->DrawScreenQuads(s.quadOrder, Screen::Width(), Screen::Height());
    s.backend->EndFrame();
    // These pointers lead into ScreenDraw's queue, so they are dropped before it is cleared.
    s.quadOrder.clear();
    ScreenDraw::Clear();
    s.isFrameOpen = false;
}

// Draws one camera into its render texture at once; a camera without one, or a destroyed one, is
// ignored.
void Renderer::RenderCamera(Camera& camera) {
    State& s = Instance();
    if (!camera.targetTexture || camera.IsDestroyed()) return;
    // Outside the frame the scene is gathered for this one picture; inside it, the frame's data holds.
    if (!s.isFrameOpen) {
        render_detail::GatherItems(s);
        render_detail::BuildLighting(s);
        // This overwrites the shared shadow pass with one for this camera; the next RenderFrame
        // builds its own again.
        render_detail::BuildShadowPass(s, &camera);
        if (s.shadow.isEnabled) s.backend->DrawShadows(s.shadow);
    }
    ViewPass pass;
    if (render_detail::BuildViewPass(s, camera, pass)) s.backend->DrawView(pass, s.lighting, s.shadow);
}

void Renderer::RenderInto(Camera& camera, const std::shared_ptr<RenderTexture>& target) {
    if (!target) return;
    // This copy keeps the camera's own target alive while the other stands in, and is moved back
    // once the picture is drawn.
    std::shared_ptr<RenderTexture> own = camera.targetTexture;
    camera.targetTexture = target;
    RenderCamera(camera);
    camera.targetTexture = std::move(own);
}

std::shared_ptr<Texture> Renderer::ReadPixels(RenderTexture& target) {
    return Instance().backend->ReadPixels(target);
}

// RenderFrame zeroes these, so the quad counts stay at zero until FinishFrame fills them in.
const Renderer::Stats& Renderer::LastStats() {
    return Instance().stats;
}

void Renderer::Add(MeshRenderer* r) {
    SignIn(Instance().meshRenderers, r);
}
void Renderer::Remove(MeshRenderer* r) {
    SignOut(Instance().meshRenderers, r);
}
void Renderer::Add(Camera* c) {
    SignIn(Instance().cameras, c);
}
void Renderer::Remove(Camera* c) {
    SignOut(Instance().cameras, c);
}
void Renderer::Add(Light* l) {
    SignIn(Instance().lights, l);
}
void Renderer::Remove(Light* l) {
    SignOut(Instance().lights, l);
}
void Renderer::Add(LineRenderer* l) {
    SignIn(Instance().lines, l);
}
void Renderer::Remove(LineRenderer* l) {
    SignOut(Instance().lines, l);
}
void Renderer::Add(TrailRenderer* t) {
    SignIn(Instance().trails, t);
}
void Renderer::Remove(TrailRenderer* t) {
    SignOut(Instance().trails, t);
}
void Renderer::Add(ParticleSystem* p) {
    SignIn(Instance().particleSystems, p);
}
void Renderer::Remove(ParticleSystem* p) {
    SignOut(Instance().particleSystems, p);
}

// Sets aside capacity only: sizes and slots stay as they are, and a figure below the present
// capacity does nothing. Cameras are not covered.
void Renderer::ReserveSignIns(const SignInRoom& room) {
    State& s = Instance();
    s.meshRenderers.reserve(room.meshRenderers);
    s.lights.reserve(room.lights);
    s.lines.reserve(room.lines);
    s.trails.reserve(room.trails);
    s.particleSystems.reserve(room.particleSystems);
}

// This and the getters below return the live lists, so a component signing in or out during a loop
// over one can invalidate its iterators.
const std::vector<Camera*>& Renderer::Cameras() {
    return Instance().cameras;
}
const std::vector<Light*>& Renderer::Lights() {
    return Instance().lights;
}
const std::vector<MeshRenderer*>& Renderer::MeshRenderers() {
    return Instance().meshRenderers;
}
const std::vector<ParticleSystem*>& Renderer::ParticleSystems() {
    return Instance().particleSystems;
}

} // namespace engine
