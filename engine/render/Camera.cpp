/*
 * Turns a camera's node and lens fields into matrices, and converts points between world, viewport
 * and target pixels. The conversions go through CurrentProjection, which keeps the last view and
 * lens in a mutable member and rebuilds only what has changed. PixelRect places the viewport in
 * the target, and the screen versions of the conversions are the viewport versions with that
 * rectangle applied. Cameras enter the Renderer's list in OnCreate and leave it on destruction;
 * Main searches that list. The registration at the end fills the fields from scene data.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/platform/Screen.h"
#include "engine/render/MaterialFields.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"

namespace engine {

// The Renderer's list holds plain pointers, so the destructor removes the camera as well, even if
// OnDestroy did not run. Remove can therefore be called twice for one camera.
Camera::~Camera() {
    Renderer::Remove(this);
}

void Camera::OnCreate() {
    Renderer::Add(this);
}

void Camera::OnDestroy() {
    Renderer::Remove(this);
}

glm::ivec2 Camera::TargetSize() const {
    if (targetTexture) return {targetTexture->Width(), targetTexture->Height()};
    return {Screen::Width(), Screen::Height()};
}

// Rounds the edges rather than the width, so neighbouring viewports meet without a gap or overlap.
// On a target 1281 wide split at 0.5, both put the shared edge at 641, giving widths of 641 and
// 640.
glm::ivec4 Camera::PixelRect() const {
    glm::ivec2 size = TargetSize();
    glm::vec4 r = rect;
    float x0 = std::clamp(r.x, 0.f, 1.f), y0 = std::clamp(r.y, 0.f, 1.f);
    float x1 = std::clamp(r.x + r.z, 0.f, 1.f), y1 = std::clamp(r.y + r.w, 0.f, 1.f);
    int px0 = static_cast<int>(std::lround(x0 * static_cast<float>(size.x)));
    int py0 = static_cast<int>(std::lround(y0 * static_cast<float>(size.y)));
    int px1 = static_cast<int>(std::lround(x1 * static_cast<float>(size.x)));
    int py1 = static_cast<int>(std::lround(y1 * static_cast<float>(size.y)));
    return {px0, py0, std::max(px1 - px0, 0), std::max(py1 - py0, 0)};
}

float Camera::Aspect() const {
    glm::ivec4 p = PixelRect();
    if (p.z > 0 && p.w > 0) return static_cast<float>(p.z) / static_cast<float>(p.w);
    // A closed viewport (a scope sliding open) still needs a sane projection.
    glm::ivec2 size = TargetSize();
    return size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.f;
}

namespace {
glm::mat4 ViewFrom(glm::vec3 eye, glm::vec3 forward, glm::vec3 up) {
    return glm::lookAtLH(eye, eye + forward, up);
}
} // namespace

glm::mat4 Camera::ViewMatrix() const {
    const Node& n = GetNode();
    return ViewFrom(n.Position(), n.Forward(), n.Up());
}

glm::mat4 Camera::ProjectionMatrix() const {
    float aspect = Aspect();
    // The near plane stays above zero and the far plane beyond it, since the matrices divide by
    // their difference.
    float nearPlane = std::max(nearClip, 1e-4f);
    float farPlane = std::max(farClip, nearPlane + 1e-3f);
    if (isOrthographic) {
        // The size is half the height, so 5 at an aspect of 16:9 shows about 8.89 units to each
        // side.
        float h = orthographicSize, w = orthographicSize * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearPlane, farPlane);
    }
    float fov = std::clamp(fieldOfView, 0.01f, 179.f);
    return glm::perspectiveLH_NO(glm::radians(fov), aspect, nearPlane, farPlane);
}

const Camera::Projection& Camera::CurrentProjection() const {
    const Node& n = GetNode();
    Projection& p = projected;
    const uint64_t version = n.Version();
    const glm::ivec2 size = TargetSize();
    // Each input of the projection is compared here and copied below. A new field that
    // ProjectionMatrix or Aspect reads needs both, or changing it would leave a stale lens in use.
    const bool isLensKept = p.isSet && p.targetSize == size && p.rect == rect && p.fieldOfView == fieldOfView &&
                            p.orthographicSize == orthographicSize && p.nearClip == nearClip &&
                            p.farClip == farClip && p.isOrthographic == isOrthographic;
    if (isLensKept && p.nodeVersion == version) return p;
    // A camera that only moved (the rig follows the tank every frame) keeps its lens: the projection is
    // made from the fields and the target's size alone.
    // The node's axes are asked for once, for the view and for the way back; its right only when a
    // point is taken back into the world (the bot and the markers only project).
    p.position = n.Position();
    p.forward = n.Forward();
    p.up = n.Up();
    p.view = ViewFrom(p.position, p.forward, p.up);
    // The stored right axis belongs to the old pose; ViewportToWorldPoint fetches it again when
    // needed.
    p.isRightSet = false;
    p.nodeVersion = version;
    if (isLensKept) return p;
    p.projection = ProjectionMatrix();
    p.aspect = Aspect();
    // Clamped exactly as in ProjectionMatrix, so that ViewportToWorldPoint undoes what
    // WorldToViewportPoint does.
    p.tanHalf = std::tan(glm::radians(std::clamp(fieldOfView, 0.01f, 179.f)) * 0.5f);
    p.targetSize = size;
    p.rect = rect;
    p.fieldOfView = fieldOfView;
    p.orthographicSize = orthographicSize;
    p.nearClip = nearClip;
    p.farClip = farClip;
    p.isOrthographic = isOrthographic;
    p.isSet = true;
    return p;
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const {
    const Projection& p = CurrentProjection();
    glm::vec4 viewPos = p.view * glm::vec4(world, 1.f);
    glm::vec4 clip = p.projection * viewPos;
    // A point exactly in the camera's plane has no projection; keep it finite.
    float w = std::abs(clip.w) < 1e-8f ? 1e-8f : clip.w;
    // The returned z is the distance along the forward axis, not the depth buffer value, and is
    // negative behind the camera. Callers must check it, because a point behind a perspective
    // camera still gets an x and y, mirrored.
    return {(clip.x / w + 1.f) * 0.5f, (clip.y / w + 1.f) * 0.5f, viewPos.z};
}

glm::vec3 Camera::ViewportToWorldPoint(glm::vec3 viewport) const {
    Projection& p = projected;
    // Has to run before the cached values are read: it refreshes the same object p refers to and
    // may clear isRightSet.
    CurrentProjection();
    if (!p.isRightSet) {
        p.right = GetNode().Right();
        p.isRightSet = true;
    }
    float ndcX = viewport.x * 2.f - 1.f, ndcY = viewport.y * 2.f - 1.f;
    glm::vec3 viewPos;
    if (isOrthographic) {
        viewPos = {ndcX * orthographicSize * p.aspect, ndcY * orthographicSize, viewport.z};
    } else {
        // In perspective the offset grows with distance: with a 60 degree view, the top edge (y =
        // 1) at distance 10 lies about 5.77 above the axis.
        viewPos = {ndcX * p.tanHalf * p.aspect * viewport.z, ndcY * p.tanHalf * viewport.z, viewport.z};
    }
    return p.position + p.right * viewPos.x + p.up * viewPos.y + p.forward * viewPos.z;
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    glm::vec3 v = WorldToViewportPoint(world);
    glm::ivec4 p = PixelRect();
    return {p.x + v.x * static_cast<float>(p.z), p.y + v.y * static_cast<float>(p.w), v.z};
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
    glm::ivec4 p = PixelRect();
    // A closed viewport has no width to divide by, so its centre is used.
    float vx = p.z > 0 ? (screen.x - static_cast<float>(p.x)) / static_cast<float>(p.z) : 0.5f;
    float vy = p.w > 0 ? (screen.y - static_cast<float>(p.y)) / static_cast<float>(p.w) : 0.5f;
    return ViewportToWorldPoint({vx, vy, screen.z});
}

Camera::Ray Camera::ViewportPointToRay(glm::vec2 viewport) const {
    glm::vec3 nearPoint = ViewportToWorldPoint({viewport, nearClip});
    // Orthographic rays are parallel and differ only in origin.
    if (isOrthographic) return {nearPoint, GetNode().Forward()};
    // A second point one unit deeper gives the direction, and the two can't coincide because their
    // depths differ.
    glm::vec3 farPoint = ViewportToWorldPoint({viewport, nearClip + 1.f});
    return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Camera::Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    glm::ivec4 p = PixelRect();
    float vx = p.z > 0 ? (screen.x - static_cast<float>(p.x)) / static_cast<float>(p.z) : 0.5f;
    float vy = p.w > 0 ? (screen.y - static_cast<float>(p.y)) / static_cast<float>(p.w) : 0.5f;
    return ViewportPointToRay({vx, vy});
}

void Camera::Render() {
    if (targetTexture) Renderer::RenderCamera(*this);
}

Camera* Camera::Main() {
    Camera* best = nullptr;
    for (Camera* c : Renderer::Cameras()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (!c->isMain && !c->GetObject().CompareTag("MainCamera")) continue;
        // Equal depths go to the lower serial, so the choice does not depend on the order of the
        // list. The result is null when no camera qualifies.
        if (!best || c->depth < best->depth || (c->depth == best->depth && c->Serial() < best->Serial()))
            best = c;
    }
    return best;
}

void ReadFields(Camera::Bloom& b, FieldReader& f) {
    f("isEnabled", b.isEnabled)("threshold", b.threshold)("intensity", b.intensity);
}

void ReadFields(Camera::Blur& b, FieldReader& f) {
    f("isEnabled", b.isEnabled)("strength", b.strength);
}

IRONHULL_REGISTER_COMPONENT(Camera, [](Camera& c, FieldReader& f) {
    ReadRenderEnabled(c, f);
    f("isOrthographic", c.isOrthographic)("fieldOfView", c.fieldOfView)("orthographicSize",
                                                                        c.orthographicSize);
    f("nearClip", c.nearClip)("farClip", c.farClip)("depth", c.depth)("cullingMask", c.cullingMask);
    if (f.Has("cullingLayers")) {
        std::vector<std::string> layers;
        f("cullingLayers", layers);
        // Named layers replace a cullingMask read above instead of adding to it; an empty list
        // leaves the camera showing no layer.
        c.cullingMask = 0;
        for (const std::string& name : layers)
            c.cullingMask |= Layers::Mask(name);
    }
    f("clearMode", c.clearMode,
      {{"Color", Camera::ClearMode::Color}, {"DepthOnly", Camera::ClearMode::DepthOnly}});
    f.Color("backgroundColor", c.backgroundColor);
    f("rect", c.rect)("isMain", c.isMain)("receivesShadows", c.receivesShadows);
    f("bloom", c.bloom)("blur", c.blur);
});

} // namespace engine
