// The CPU side of a frame: stepping effects, gathering what can be drawn, culling it per camera,
// grouping it into instanced batches, fitting the shadow map and building line and particle quads.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RendererState.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"

namespace engine::render_detail {

// ---------------------------------------------------------------- batch table

namespace {
// Mesh, texture and kind each pass through their own odd multiplier. The closing shift folds high
// bits into the low ones, which matter most because the table masks the hash down to its low bits.
size_t HashOf(const Part& p) {
    size_t h = reinterpret_cast<uintptr_t>(p.mesh) * 0x9E3779B97F4A7C15ull;
    h ^= (reinterpret_cast<uintptr_t>(p.texture) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= (static_cast<size_t>(p.kind) << 1 | (p.isTransparent ? 1u : 0u)) * 0x165667B19E3779F9ull;
    return h ^ (h >> 29);
}

// Must compare the same fields that HashOf mixes. Colour, params and matrices stay out of the key,
// so parts that differ only in those share a batch as separate instances.
bool SameKey(const Part& a, const Part& b) {
    return a.mesh == b.mesh && a.texture == b.texture && a.kind == b.kind &&
           a.isTransparent == b.isTransparent;
}
} // namespace

// Starts a new run. The slot count is a power of two so that a mask can replace a modulo, and at
// least twice the expected batches: 100 expected gives 256 slots, 256 gives 512. The table keeps
// pointers to the parts it is given, so their storage must not move until the run's last Key call.
void BatchTable::Begin(size_t expectedBatches) {
    keys.clear();
    size_t want = 64;
    while (want < expectedBatches * 2)
        want <<= 1;
    if (slots.size() < want) {
        slots.assign(want, Slot{});
        stamp = 0;
    }
    // Bumping the stamp turns every slot of earlier runs into an empty one. When the counter wraps
    // to 0 it would match the stamp of untouched slots, so the table is wiped and counting
    // restarts at 1.
    if (++stamp == 0) {
        slots.assign(slots.size(), Slot{});
        stamp = 1;
    }
}

// Returns the part's batch number, handing out the next one when the key is new. Numbers therefore
// follow first appearance, which Batch later uses to break ties.
uint32_t BatchTable::Find(const Part& part) {
    // Keeps at least half the slots empty, so the probe loops below always meet a free one. With
    // 64 slots, 32 keys fit; the next call doubles the table to 128, even if its key is already
    // known.
    if ((keys.size() + 1) * 2 > slots.size()) {
        // Grow and put the keys of this run back in.
        std::vector<Slot> bigger(slots.size() * 2);
        // The new slots carry stamp 0, which no running stamp equals, so they read as empty. Keys
        // already in the table are distinct, so moving them needs no SameKey test, only a fresh
        // probe under the wider mask.
        for (const Slot& old : slots) {
            if (old.stamp != stamp) continue;
            size_t i = HashOf(*old.key) & (bigger.size() - 1);
            while (bigger[i].stamp == stamp)
                i = (i + 1) & (bigger.size() - 1);
            bigger[i] = old;
        }
        slots.swap(bigger);
    }
    const size_t mask = slots.size() - 1;
    size_t i = HashOf(part) & mask;
    while (slots[i].stamp == stamp) {
        if (SameKey(*slots[i].key, part)) return slots[i].batch;
        i = (i + 1) & mask;
    }
    slots[i] = Slot{&part, static_cast<uint32_t>(keys.size()), stamp};
    keys.push_back(&part);
    return slots[i].batch;
}

// ---------------------------------------------------------------- effects

void StepEffects(Renderer::State& s, float dt) {
    for (ParticleSystem* p : s.particleSystems)
        if (p->IsActiveAndEnabled()) p->Simulate(dt);
    for (TrailRenderer* t : s.trails)
        if (t->IsActiveAndEnabled()) t->Track(t->GetNode().Position());
}

// ---------------------------------------------------------------- gathering

namespace {
// The cofactor of the model's upper 3x3 turns normals like the inverse transpose does, up to a
// positive factor, and needs no division: a zero scale axis flattens the normals onto that axis
// instead of producing infinities.
void NormalMatrix(const glm::mat4& m, InstanceData& out) {
    glm::vec3 a0(m[0]), a1(m[1]), a2(m[2]);
    glm::vec3 c0 = glm::cross(a1, a2), c1 = glm::cross(a2, a0), c2 = glm::cross(a0, a1);
    // The cofactor equals the inverse transpose times the determinant, so a mirroring matrix would
    // turn the normals inside out. For scale (-1, 1, 1) the crosses give (1,0,0), (0,-1,0),
    // (0,0,-1); negating them restores the right directions. Lengths are not normalised: a uniform
    // scale of 2 leaves columns of length 4.
    float det = glm::dot(a0, c0);
    if (det < 0.f) {
        c0 = -c0;
        c1 = -c1;
        c2 = -c2;
    }
    out.normal0 = glm::vec4(c0, 0.f);
    out.normal1 = glm::vec4(c1, 0.f);
    out.normal2 = glm::vec4(c2, 0.f);
}

// Additive is tested first, so an additive part lands in the last group whatever its transparency
// flag says.
int Category(ShaderKind kind, bool isTransparent) {
    if (kind == ShaderKind::Additive) return 2;
    return isTransparent ? 1 : 0;
}
} // namespace

// Rebuilds the lists that the shadow and view passes cull from. Each item owns a contiguous run of
// parts, one per material, and both passes refer to items and parts by index, so neither list may
// change until those passes are built.
void GatherItems(Renderer::State& s) {
    s.items.clear();
    s.parts.clear();
    for (const MeshRenderer* r : s.meshRenderers) {
        if (!r->IsActiveAndEnabled()) continue;
        const auto& mesh = r->GetMesh();
        if (!mesh || mesh->IndexCount() == 0) continue;
        const Object& object = r->GetObject();
        const glm::mat4& m = r->GetNode().LocalToWorld();
        const Bounds& b = mesh->CullingBounds();
        // The longest axis stretches the sphere enough for any mix of rotation and uneven scale.
        // Extents (1, 2, 2) have length 3; with axis scales 1, 1 and 2 the radius becomes 6.
        float scale = std::max(
            {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
        Item item;
        item.renderer = r;
        item.sphere = glm::vec4(glm::vec3(m * glm::vec4(b.center, 1.f)), glm::length(b.extents) * scale);
        // A layer outside 0 to 31 gets no bit, so it matches no culling mask and is never drawn;
        // the range test also keeps the shift defined.
        item.layerBit = (object.Layer() >= 0 && object.Layer() < 32) ? 1u << object.Layer() : 0u;
        item.firstPart = static_cast<uint32_t>(s.parts.size());
        item.isShadowCaster = r->isShadowCaster;

        Part part;
        part.mesh = mesh.get();
        part.data.model = m;
        NormalMatrix(m, part.data);
        const auto& materials = r->SharedMaterials();
        // A renderer without materials still yields one part, drawn with the default material,
        // which also stands in for null entries in the list.
        const size_t count = std::max<size_t>(materials.size(), 1);
        for (size_t i = 0; i < count; ++i) {
            const Material* mat =
                i < materials.size() && materials[i] ? materials[i].get() : Material::Default().get();
            // Only the material fields change from round to round; mesh, model and normal matrix
            // stay in the reused part and are copied along with each push.
            part.kind = mat->Kind();
            part.texture = mat->MainTexture().get();
            part.data.color = mat->DrawColor();
            part.data.params = glm::vec4(mat->SliceAmount(), 0.f, 0.f, 0.f);
            // Additive parts are never flagged, so their alpha cannot split them into two batches.
            // For the other kinds, an alpha of 0.999 or more counts as opaque.
            part.isTransparent = part.kind != ShaderKind::Additive && part.data.color.a < 0.999f;
            s.parts.push_back(part);
        }
        item.partCount = static_cast<uint32_t>(count);
        s.items.push_back(item);
    }
}

// Starts from a default Lighting, so nothing of an earlier frame survives when the sun or a point
// light goes away. Colours are stored already multiplied by intensity.
void BuildLighting(Renderer::State& s) {
    Lighting& l = s.lighting;
    l = Lighting{};
    l.ambient = glm::vec3(RenderSettings::AmbientColor());
    if (Light* sun = Light::Sun()) {
        l.hasSun = true;
        l.sunDirection = glm::normalize(sun->GetNode().Forward());
        l.sunColor = glm::vec3(sun->color) * sun->intensity;
    }
    for (const Light* light : s.lights) {
        // When there are more active point lights than room, those earliest in the sign-in list
        // win; distance and brightness play no part.
        if (l.pointCount >= Lighting::kMaxPointLights) break;
        if (light->type != LightType::Point || !light->IsActiveAndEnabled()) continue;
        l.points[l.pointCount++] =
            PointLightData{glm::vec4(light->GetNode().Position(), std::max(light->range, 1e-3f)),
                           glm::vec4(glm::vec3(light->color) * light->intensity, 1.f)};
    }
}

// ---------------------------------------------------------------- batching

namespace {
// Groups the chosen parts into batches in draw order (opaque by shader kind, then alpha-blended,
// then additive) and writes their instances back to back.
void Batch(Renderer::State& s, BatchOutput& out, const std::vector<uint32_t>& partItems) {
    // s.chosen and partItems run in parallel: entry i names a part and the item it came from. What
    // follows is a counting sort by batch, so the instances themselves are never compared.
    const size_t n = s.chosen.size();
    // The chosen count is an upper bound on the batches. The estimate stops at 256 because
    // instancing usually needs far fewer, and Find grows the table if that proves too small.
    s.table.Begin(std::min<size_t>(n, 256));
    s.partBatch.resize(n);
    for (size_t i = 0; i < n; ++i)
        s.partBatch[i] = s.table.Find(s.parts[s.chosen[i]]);
    const size_t batchCount = s.table.Count();

    s.batchOrder.resize(batchCount);
    for (size_t b = 0; b < batchCount; ++b)
        s.batchOrder[b] = static_cast<uint32_t>(b);
    // The final comparison by batch number makes the order total, so equal kinds keep
    // first-appearance order although std::sort is not stable.
    std::sort(s.batchOrder.begin(), s.batchOrder.end(), [&](uint32_t a, uint32_t b) {
        const Part& pa = s.table.Key(a);
        const Part& pb = s.table.Key(b);
        int ca = Category(pa.kind, pa.isTransparent), cb = Category(pb.kind, pb.isTransparent);
        if (ca != cb) return ca < cb;
        if (pa.kind != pb.kind) return pa.kind < pb.kind;
        return a < b;
    });

    // batchStart first holds each batch's instance count, then is overwritten with its first
    // output slot. With counts 3 and 2 for batches 0 and 1 and draw order 1, 0, batch 1 starts at
    // slot 0 and batch 0 at slot 2.
    s.batchStart.assign(batchCount, 0);
    for (uint32_t b : s.partBatch)
        ++s.batchStart[b];
    out.batches.resize(batchCount);
    uint32_t cursor = 0;
    for (size_t k = 0; k < batchCount; ++k) {
        uint32_t b = s.batchOrder[k];
        const Part& key = s.table.Key(b);
        uint32_t count = s.batchStart[b];
        out.batches[k] = DrawBatch{key.mesh, key.texture, key.kind, key.isTransparent, cursor, count};
        s.batchStart[b] = cursor;
        cursor += count;
    }
    out.instances.resize(n);
    out.sources.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The post-increment fills each batch from its start upwards, keeping the chosen order
        // inside it. Instances and sources use the same slot, so a drawn instance can be traced
        // back to its renderer.
        uint32_t slot = s.batchStart[s.partBatch[i]]++;
        out.instances[slot] = s.parts[s.chosen[i]].data;
        out.sources[slot] = s.items[partItems[i]].renderer;
    }
}

struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        // glm stores columns first, so each row is picked out across the four columns. Adding a
        // row to the last one or subtracting it gives a plane whose normal points into the view;
        // the depth pair assumes clip depth from -w to w.
        glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
        glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
        glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
        glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
        for (glm::vec4& p : planes) {
            // With unit normals the plane equation yields a true distance, which Sees can compare
            // with a radius. A zero normal is left alone to avoid dividing by zero.
            float len = glm::length(glm::vec3(p));
            if (len > 0.f) p /= len;
        }
    }
    // Rejects a sphere only when it lies wholly behind one plane: at radius 2, a distance of -1
    // stays and -3 goes. A sphere just outside a corner may still pass, which costs a draw but
    // loses nothing visible.
    bool Sees(glm::vec4 sphere) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), glm::vec3(sphere)) + p.w < -sphere.w) return false;
        return true;
    }
};
} // namespace

// ---------------------------------------------------------------- shadows

void BuildShadowPass(Renderer::State& s, const Camera* camera) {
    ShadowPass& sh = s.shadow;
    // Switched off and emptied before the early return, so a frame without a camera, sun or
    // shadows cannot reuse the last frame's pass.
    sh.isEnabled = false;
    sh.batches = {};
    sh.instances = {};
    s.shadowCamera = camera;
    const Light* sun = Light::Sun();
    if (!camera || !sun || !sun->hasShadows || !RenderSettings::AreShadowsEnabled()) return;

    sh.resolution = RenderSettings::ShadowResolution();
    const Node& cn = camera->GetNode();
    const float dist = std::min(RenderSettings::ShadowDistance(), camera->farClip);
    // The clamp keeps the tangent finite and positive for extreme fields of view.
    const float tanHalf = std::tan(glm::radians(std::clamp(camera->fieldOfView, 1.f, 170.f)) * 0.5f);
    const float aspect = camera->Aspect();
    // A ball around the near part of the view, up to the shadow distance.
    const glm::vec3 centre = cn.Position() + cn.Forward() * (dist * 0.5f);
    // Distance from the ball's centre to a far corner of the view: half width, half height and
    // half depth. For distance 100, tangent 0.5 and aspect 2 that is the root of 100² + 50² + 50²,
    // about 122.5. It does not depend on where the camera looks, so the texel size stays steady as
    // the camera moves.
    const float radius = std::sqrt(dist * tanHalf * aspect * dist * tanHalf * aspect +
                                   dist * tanHalf * dist * tanHalf + dist * 0.5f * dist * 0.5f);
    const glm::vec3 dir = glm::normalize(sun->GetNode().Forward());
    // A light pointing almost straight up or down would be nearly parallel to the usual up vector
    // and leave lookAt without a usable sideways axis.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);

    // Snap the centre to whole texels in light space, so the shadows do not crawl as the camera moves.
    glm::mat4 turn = glm::lookAtLH(glm::vec3(0.f), dir, up);
    // The matrix only rotates about the world origin, so the texel grid is fixed to the world and
    // not to the camera. With radius 128 and resolution 1024 a texel is 0.25, and x = 10.37 snaps
    // to 10.25. Depth needs no snapping, as it does not move the texels sideways.
    glm::vec3 local = glm::vec3(turn * glm::vec4(centre, 1.f));
    float texel = 2.f * radius / static_cast<float>(sh.resolution);
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    glm::vec3 snapped = glm::vec3(glm::inverse(turn) * glm::vec4(local, 1.f));

    // Casters up to this far behind the ball (towards the light) still throw shadows into it.
    const float reach = radius + 150.f;
    // The light's eye sits `reach` behind the ball's centre, so the centre has depth `reach` and
    // the ball's far side `reach + radius`, where the projection ends. A radius of 50 gives 200
    // and 250.
    glm::mat4 lightView = glm::lookAtLH(snapped - dir * reach, snapped, up);
    glm::mat4 lightProj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.f, reach + radius);
    sh.lightViewProjection = lightProj * lightView;

    s.chosen.clear();
    auto& partItems = s.partItems;
    partItems.clear();
    for (size_t i = 0; i < s.items.size(); ++i) {
        const Item& item = s.items[i];
        // Casters obey the camera's culling mask too: an object on a layer this camera hides
        // throws no shadow.
        if (!item.isShadowCaster || !(camera->cullingMask & item.layerBit)) continue;
        glm::vec3 c = glm::vec3(lightView * glm::vec4(glm::vec3(item.sphere), 1.f));
        float r = item.sphere.w;
        // Tests the sphere against the light's box, widened by the sphere's own radius. The
        // camera's frustum is not used, because an object out of view can still shade something in
        // view.
        if (std::abs(c.x) > radius + r || std::abs(c.y) > radius + r || c.z < -r || c.z > reach + radius + r)
            continue;
        for (uint32_t p = item.firstPart; p < item.firstPart + item.partCount; ++p) {
            const Part& part = s.parts[p];
            // Only opaque Lit and Dissolve parts cast, so one renderer may add some of its
            // materials and skip others.
            if (part.isTransparent || (part.kind != ShaderKind::Lit && part.kind != ShaderKind::Dissolve))
                continue;
            s.chosen.push_back(p);
            partItems.push_back(static_cast<uint32_t>(i));
        }
    }
    // The output goes to its own buffers, since BuildViewPass refills s.view for each camera. The
    // scratch lists and the table are shared, so the two kinds of pass must be built one after the
    // other.
    Batch(s, s.casters, partItems);
    sh.batches = s.casters.batches;
    sh.instances = s.casters.instances;
    sh.isEnabled = true;
    s.stats.shadowBatches = static_cast<int>(s.casters.batches.size());
}

// ---------------------------------------------------------------- views

namespace {
// Adds a segment as two triangles turned towards the eye. The sideways vector is perpendicular to
// both the segment and the line from its middle to the eye.
void AddBand(Renderer::State& s, glm::vec3 eye, glm::vec3 a, glm::vec3 b, float width, glm::vec4 ca,
             glm::vec4 cb) {
    glm::vec3 along = b - a;
    glm::vec3 toEye = eye - (a + b) * 0.5f;
    glm::vec3 side = glm::cross(along, toEye);
    float len = glm::length(side);
    // The cross product vanishes when the segment has no length or points straight at the eye;
    // skipping it avoids a division by zero.
    if (len < 1e-8f) return;
    // Scales the vector to half the width: width 0.2 and length 4 give a factor of 0.025, so each
    // edge lies 0.1 from the middle line.
    side *= width * 0.5f / len;
    const LineVertex v[6] = {{glm::vec4(a - side, 1.f), ca}, {glm::vec4(a + side, 1.f), ca},
                             {glm::vec4(b + side, 1.f), cb}, {glm::vec4(a - side, 1.f), ca},
                             {glm::vec4(b + side, 1.f), cb}, {glm::vec4(b - side, 1.f), cb}};
    s.lineVertices.insert(s.lineVertices.end(), std::begin(v), std::end(v));
}

// Runs again for each view because the bands face that view's eye. Two sweeps put every
// non-additive line and trail before the additive ones, which leaves at most two batches.
void BuildLines(Renderer::State& s, const Camera& camera, glm::vec3 eye) {
    s.lineVertices.clear();
    s.lineBatches.clear();
    for (int pass = 0; pass < 2; ++pass) {
        const bool additive = pass == 1;
        const uint32_t first = static_cast<uint32_t>(s.lineVertices.size());
        for (const LineRenderer* l : s.lines) {
            if (!l->IsActiveAndEnabled() || !camera.ShowsLayer(l->GetObject().Layer())) continue;
            const bool isAdditive = l->material && l->material->Kind() == ShaderKind::Additive;
            if (isAdditive != additive) continue;
            glm::vec4 c = l->color * (l->material ? l->material->DrawColor() : glm::vec4(1.f));
            glm::vec3 a = l->positions[0], b = l->positions[1];
            if (!l->isWorldSpace) {
                a = l->GetNode().TransformPoint(a);
                b = l->GetNode().TransformPoint(b);
            }
            AddBand(s, eye, a, b, l->width, c, c);
        }
        for (const TrailRenderer* t : s.trails) {
            if (!t->IsActiveAndEnabled() || !camera.ShowsLayer(t->GetObject().Layer())) continue;
            const bool isAdditive = t->material && t->material->Kind() == ShaderKind::Additive;
            if (isAdditive != additive) continue;
            const auto& pts = t->Points();
            glm::vec4 tint = t->material ? t->material->DrawColor() : glm::vec4(1.f);
            // Treating the list as at least two points keeps the divisor at 1 or more. Point 0
            // gets the tail colour and the last one the head colour; with five points, point 1 is
            // a quarter of the way.
            const float last = static_cast<float>(std::max<size_t>(pts.size(), 2) - 1);
            for (size_t i = 0; i + 1 < pts.size(); ++i) {
                glm::vec4 ca = glm::mix(t->tailColor, t->headColor, static_cast<float>(i) / last) * tint;
                glm::vec4 cb = glm::mix(t->tailColor, t->headColor, static_cast<float>(i + 1) / last) * tint;
                AddBand(s, eye, pts[i], pts[i + 1], t->width, ca, cb);
            }
        }
        const uint32_t count = static_cast<uint32_t>(s.lineVertices.size()) - first;
        if (count > 0)
            s.lineBatches.push_back(
                LineBatch{additive ? ShaderKind::Additive : ShaderKind::Unlit, first, count});
    }
}

// Additive systems come first here, the reverse of BuildLines. A system without a material counts
// as additive, untextured and white.
void BuildParticles(Renderer::State& s, const Camera& camera) {
    s.particles.clear();
    s.particleBatches.clear();
    for (int pass = 0; pass < 2; ++pass) {
        const bool additive = pass == 0;
        for (const ParticleSystem* p : s.particleSystems) {
            if (p->Particles().empty() || !p->IsActiveAndEnabled() ||
                !camera.ShowsLayer(p->GetObject().Layer()))
                continue;
            const Material* mat = p->material.get();
            const ShaderKind kind = mat ? mat->Kind() : ShaderKind::Additive;
            if ((kind == ShaderKind::Additive) != additive) continue;
            const Texture* texture = mat ? mat->MainTexture().get() : nullptr;
            const glm::vec4 tint = mat ? mat->DrawColor() : glm::vec4(1.f);
            // Only neighbours in the list merge: textures A, A, B make two batches, while A, B, A
            // make three. The count is recomputed after each system, so a merged batch grows to
            // cover it.
            if (s.particleBatches.empty() || s.particleBatches.back().texture != texture ||
                (s.particleBatches.back().kind == ShaderKind::Additive) != additive)
                s.particleBatches.push_back(ParticleBatch{texture,
                                                          additive ? ShaderKind::Additive : ShaderKind::Unlit,
                                                          static_cast<uint32_t>(s.particles.size()), 0});
            // Only the position goes through the node's matrix; the size from SizeOf is passed on
            // unscaled.
            const glm::mat4* toWorld = p->isWorldSpace ? nullptr : &p->GetNode().LocalToWorld();
            for (const ParticleSystem::Particle& q : p->Particles()) {
                glm::vec3 pos = toWorld ? glm::vec3(*toWorld * glm::vec4(q.position, 1.f)) : q.position;
                s.particles.push_back(ParticleInstance{glm::vec4(pos, p->SizeOf(q)), p->ColorOf(q) * tint});
            }
            s.particleBatches.back().count =
                static_cast<uint32_t>(s.particles.size()) - s.particleBatches.back().first;
        }
    }
}
} // namespace

// Needs GatherItems and, for shadows, BuildShadowPass to have run first. An empty pixel rectangle
// returns false before the pass or the statistics are touched.
bool BuildViewPass(Renderer::State& s, const Camera& camera, ViewPass& pass) {
    glm::ivec4 rect = camera.PixelRect();
    if (rect.z <= 0 || rect.w <= 0) return false;
    pass = ViewPass{};
    pass.camera = &camera;
    pass.view = camera.ViewMatrix();
    pass.projection = camera.ProjectionMatrix();
    pass.viewProjection = pass.projection * pass.view;
    pass.eye = camera.GetNode().Position();
    pass.pixelRect = rect;
    glm::ivec2 size = camera.TargetSize();
    pass.targetWidth = size.x;
    pass.targetHeight = size.y;
    pass.target = camera.targetTexture.get();
    pass.clearsColor = camera.clearMode == Camera::ClearMode::Color;
    pass.clearColor = camera.backgroundColor;
    pass.hasBloom = camera.bloom.isEnabled;
    pass.bloomThreshold = camera.bloom.threshold;
    pass.bloomIntensity = camera.bloom.intensity;
    pass.hasBlur = camera.blur.isEnabled;
    pass.blurStrength = camera.blur.strength;
    pass.receivesShadows = s.shadow.isEnabled && camera.receivesShadows;

    const Frustum frustum(pass.viewProjection);
    s.chosen.clear();
    auto& partItems = s.partItems;
    partItems.clear();
    for (size_t i = 0; i < s.items.size(); ++i) {
        const Item& item = s.items[i];
        if (!(camera.cullingMask & item.layerBit) || !frustum.Sees(item.sphere)) continue;
        for (uint32_t p = item.firstPart; p < item.firstPart + item.partCount; ++p) {
            s.chosen.push_back(p);
            partItems.push_back(static_cast<uint32_t>(i));
        }
    }
    Batch(s, s.view, partItems);
    BuildParticles(s, camera);
    BuildLines(s, camera, pass.eye);

    pass.batches = s.view.batches;
    pass.instances = s.view.instances;
    pass.sources = s.view.sources;
    pass.particleBatches = s.particleBatches;
    pass.particles = s.particles;
    pass.lineBatches = s.lineBatches;
    pass.lineVertices = s.lineVertices;

    // Added up, since a frame can hold several views, whereas BuildShadowPass assigns its own
    // count.
    s.stats.batches += static_cast<int>(s.view.batches.size());
    // The first batch opens a draw, and so does each one that cannot share with its predecessor:
    // three batches of which the first two share make two draws.
    for (size_t i = 0; i < s.view.batches.size(); ++i)
        if (i == 0 || !SharesMeshDraw(s.view.batches[i - 1], s.view.batches[i])) ++s.stats.meshDraws;
    s.stats.instances += static_cast<int>(s.view.instances.size());
    s.stats.particles += static_cast<int>(s.particles.size());
    s.stats.lineVertices += static_cast<int>(s.lineVertices.size());
    s.stats.particleBatches += static_cast<int>(s.particleBatches.size());
    s.stats.lineBatches += static_cast<int>(s.lineBatches.size());
    return true;
}

} // namespace engine::render_detail
