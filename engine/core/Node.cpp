#include "engine/core/Node.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/QuatParts.h"
#include "engine/core/World.h"

namespace engine {

namespace {
glm::mat4 Trs(glm::vec3 p, const glm::quat& q, glm::vec3 s) {
    glm::mat4 m = glm::mat4_cast(q);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(p, 1.f);
    return m;
}

// a[0] * x + a[1] * y + a[2] * z + a[3] * w, summed left to right as glm sums a matrix's columns, each
// lane by itself: the very floats glm's products give, four lanes to an instruction.
#if defined(__SSE2__)
struct Columns {
    __m128 c0, c1, c2, c3;
};
[[gnu::always_inline]] inline Columns ColumnsOf(const glm::mat4& a) {
    return {_mm_loadu_ps(&a[0].x), _mm_loadu_ps(&a[1].x), _mm_loadu_ps(&a[2].x), _mm_loadu_ps(&a[3].x)};
}
[[gnu::always_inline]] inline __m128 Combine(const Columns& a, float x, float y, float z, float w) {
    __m128 r = _mm_add_ps(_mm_mul_ps(a.c0, _mm_set1_ps(x)), _mm_mul_ps(a.c1, _mm_set1_ps(y)));
    r = _mm_add_ps(r, _mm_mul_ps(a.c2, _mm_set1_ps(z)));
    return _mm_add_ps(r, _mm_mul_ps(a.c3, _mm_set1_ps(w)));
}

// The columns of `a` are loaded once: the stores into `out` could otherwise be taken to change them.
void Product(const glm::mat4& a, const glm::mat4& b, glm::mat4& out) {
    const Columns columns = ColumnsOf(a);
    for (int j = 0; j < 4; ++j) _mm_storeu_ps(&out[j].x, Combine(columns, b[j].x, b[j].y, b[j].z, b[j].w));
}

// The translation column of a * Trs(p, ...), summed as the full product sums it.
glm::vec3 PointThrough(const glm::mat4& a, glm::vec3 p) {
    alignas(16) float r[4];
    _mm_store_ps(r, Combine(ColumnsOf(a), p.x, p.y, p.z, 1.f));
    return {r[0], r[1], r[2]};
}
#else
void Product(const glm::mat4& a, const glm::mat4& b, glm::mat4& out) { out = a * b; }

glm::vec3 PointThrough(const glm::mat4& a, glm::vec3 p) {
    return glm::vec3(a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3] * 1.f);
}
#endif

template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// glm::normalize to the bit, four lanes at once: glm's length and each part times one over it; a length
// of zero or less gives the identity, as glm's does.
glm::quat Normalised(const glm::quat& q) {
#if defined(__SSE2__)
    const __m128 parts = _mm_loadu_ps(&q.x);
    const float length = math::LengthOfParts(parts);
    if (length <= 0.f) return {1.f, 0.f, 0.f, 0.f};
    glm::quat r;
    _mm_storeu_ps(&r.x, _mm_mul_ps(parts, _mm_set1_ps(1.f / length)));
    return r;
#else
    return glm::normalize(q);
#endif
}

// A zero scale axis is legal (a ring flattened to a disc); its inverse maps that axis to zero instead
// of dividing by it.
glm::vec3 SafeInverse(glm::vec3 s) {
    return {s.x != 0.f ? 1.f / s.x : 0.f, s.y != 0.f ? 1.f / s.y : 0.f, s.z != 0.f ? 1.f / s.z : 0.f};
}
} // namespace

void Node::MarkDirty(uint8_t mark) {
    // Only the moved node takes a new version: those below show it through Version(), which reads up
    // the chain.
    version = ++changeCount;
    // Animated parts are set one after another down a chain; each would otherwise walk the rest of it.
    if (subtreeMark >= mark) return;
    if (mark == kMarkAll) MarkSubtree<kMarkAll>();
    else MarkSubtree<kMarkMoved>();
}

// A childless node (most are) is marked without setting up the walk, which is out of line for that;
// the walk marks a childless child where it meets it, goes down through the others by itself, and
// queues each node before the nodes under it.
template <uint8_t kMark> void Node::MarkSubtree() {
    const auto mark = [](const Node& n) {
        if constexpr (kMark == kMarkAll) n.stale = kStaleAll;
        else n.stale |= kStaleMoved;
        n.subtreeMark = kMark;
    };
    const auto queue = [](Object* o) {
        if (o->transformWatchers > 0 && !o->transformQueued) World::QueueTransformChanged(o);
    };
    mark(*this);
    if (belowMark >= kMark || children.empty()) {
        queue(owner);
        return;
    }
    const auto walk = [&](const auto& self, Node* n) __attribute__((noinline)) -> void {
        queue(n->owner);
        n->belowMark = kMark;
        for (Node* c : n->children) {
            if (c->subtreeMark >= kMark) continue;
            mark(*c);
            if (c->belowMark >= kMark || c->children.empty()) queue(c->owner);
            else self(self, c);
        }
    };
    walk(walk, this);
}

uint64_t Node::Version() const {
    uint64_t newest = version;
    for (const Node* n = parent; n; n = n->parent) newest = std::max(newest, n->version);
    return newest;
}

void Node::RecomputePosition() const {
    subtreeMark = 0;
    if (parent) {
        parent->belowMark = 0;
        // Only the translation column of parent * Trs(local), summed as the full product sums it.
        worldPosition = PointThrough(parent->WorldMatrix(), localPosition);
        stale &= static_cast<uint8_t>(~kStalePosition);
    } else {
        TakeLocalPose();
    }
}

glm::vec3 Node::PositionUnderRootAt(glm::vec3 parentPosition, const glm::quat& parentRotation) const {
    assert(parent && !parent->parent);
    const Node& root = *parent;
    // A root's matrix is Trs of its own pose, whether built whole or only its translation rewritten.
    const glm::mat4 m = Trs(parentPosition, parentRotation, root.localScale);
    // The root is about to be given this rotation: its matrix keeps these columns for it, so that the
    // rebuild after the move writes only the translation. Asked for before then, the matrix is built
    // afresh from what the root holds, which the kept rotation does not match.
    root.world = m;
    root.basisRotation = parentRotation;
    root.basisScale = root.localScale;
    root.hasRootBasis = true;
    root.hasLocalBasis = false;
    root.stale |= kStaleMatrix;
    return PointThrough(m, localPosition);
}

void Node::TakeLocalPose() const {
    // A root's world pose is its local one: taking all of it costs no more than taking a part, and
    // colliders read all of it.
    worldPosition = localPosition;
    worldRotation = localRotation;
    worldScale = localScale;
    stale &= static_cast<uint8_t>(~(kStalePosition | kStaleRotation));
}

void Node::RecomputeRotation() const {
    subtreeMark = 0;
    if (parent) {
        parent->belowMark = 0;
        if (parent->stale & kStaleRotation) parent->RecomputeRotation();
        worldRotation = Normalised(parent->worldRotation * localRotation);
        worldScale = parent->worldScale * localScale;
        stale &= static_cast<uint8_t>(~kStaleRotation);
    } else {
        TakeLocalPose();
    }
}

void Node::RebuildMatrix() const {
    // The commonest rebuild, a root moved (or turned by a pose whose columns were made ahead for it): only
    // its translation is written, with nothing kept across a call.
    if (!parent && hasRootBasis && SameBits(basisRotation, localRotation) && SameBits(basisScale, localScale))
        [[likely]] {
        subtreeMark = 0;
        world[3] = glm::vec4(localPosition, 1.f);
        stale &= static_cast<uint8_t>(~kStaleMatrix);
        return;
    }
    RebuildWholeMatrix();
}

void Node::RebuildWholeMatrix() const {
    subtreeMark = 0;
    const bool isBasisKept = SameBits(basisRotation, localRotation) && SameBits(basisScale, localScale);
    // Trs of the local pose into `m`, and the rotation and scale its columns come from.
    const auto build = [this](glm::mat4& m) {
        m = Trs(localPosition, localRotation, localScale);
        basisRotation = localRotation;
        basisScale = localScale;
    };
    if (parent) {
        parent->belowMark = 0;
        if (hasLocalBasis && isBasisKept) {
            // The columns are those Trs would build again.
            local[3] = glm::vec4(localPosition, 1.f);
        } else {
            build(local);
            hasLocalBasis = true;
        }
        Product(parent->WorldMatrix(), local, world);
        hasRootBasis = false;
    } else if (hasRootBasis && isBasisKept) {
        world[3] = glm::vec4(localPosition, 1.f);
    } else {
        // A root's world pose is its local one.
        build(world);
        hasRootBasis = true;
        hasLocalBasis = false;
    }
    stale &= static_cast<uint8_t>(~kStaleMatrix);
}

const glm::mat4& Node::LocalToWorld() const { return WorldMatrix(); }

glm::mat4 Node::WorldToLocal() const {
    UpdateWorld();
    glm::mat4 inv = glm::mat4_cast(glm::conjugate(worldRotation));
    glm::vec3 is = SafeInverse(worldScale);
    glm::mat4 s(1.f);
    s[0][0] = is.x;
    s[1][1] = is.y;
    s[2][2] = is.z;
    glm::mat4 t = glm::translate(glm::mat4(1.f), -worldPosition);
    return s * inv * t;
}

// The same sums as the setters' and the recomputes' (which keep their own copies: the hot paths are
// compiled best as they stand), so that what is worked out ahead is what a write then reads.
glm::vec3 Node::LocalPositionFor(glm::vec3 p) const { return parent ? parent->InverseTransformPoint(p) : p; }

glm::quat Node::LocalRotationFor(const glm::quat& q) const {
    return Normalised(parent ? glm::conjugate(parent->Rotation()) * q : q);
}

glm::vec3 Node::PositionFromLocal(glm::vec3 local) const {
    return parent ? PointThrough(parent->WorldMatrix(), local) : local;
}

glm::quat Node::RotationFromLocal(const glm::quat& local) const {
    return parent ? Normalised(parent->Rotation() * local) : local;
}

void Node::SetPosition(glm::vec3 p) {
    if (parent) localPosition = parent->InverseTransformPoint(p);
    else localPosition = p;
    MarkDirty(kMarkMoved);
}

void Node::SetRotation(const glm::quat& q) {
    if (parent) localRotation = Normalised(glm::conjugate(parent->Rotation()) * q);
    else localRotation = Normalised(q);
    MarkDirty(kMarkAll);
}

void Node::SetPositionAndRotation(glm::vec3 p, const glm::quat& q) {
    // Most nodes moved and turned each frame are roots (units): the child's sums are out of line, so that
    // a root's write keeps nothing across a call.
    if (parent) [[unlikely]]
        return SetPositionAndRotationUnderParent(p, q);
    localPosition = p;
    localRotation = Normalised(q);
    MarkDirty(kMarkAll);
}

void Node::SetPositionAndRotationUnderParent(glm::vec3 p, const glm::quat& q) {
    localPosition = parent->InverseTransformPoint(p);
    localRotation = Normalised(glm::conjugate(parent->Rotation()) * q);
    MarkDirty(kMarkAll);
}

void Node::SetLocalPositionAndRotation(glm::vec3 p, const glm::quat& normalised) {
    localPosition = p;
    localRotation = normalised;
    MarkDirty(kMarkAll);
}

glm::vec3 Node::EulerAngles() const { return math::EulerAngles(Rotation()); }
void Node::SetEulerAngles(glm::vec3 d) { SetRotation(math::Euler(d)); }
glm::vec3 Node::LocalEulerAngles() const { return math::EulerAngles(localRotation); }
void Node::SetLocalEulerAngles(glm::vec3 d) { SetLocalRotation(math::Euler(d)); }

void Node::SetLocalPosition(glm::vec3 p) {
    localPosition = p;
    MarkDirty(kMarkMoved);
}

void Node::SetLocalRotation(const glm::quat& q) {
    localRotation = Normalised(q);
    MarkDirty(kMarkAll);
}

void Node::SetLocalScale(glm::vec3 s) {
    localScale = s;
    MarkDirty(kMarkAll);
}

glm::vec3 Node::Forward() const {
    if (stale & kStaleForward) {
        worldForward = Rotation() * glm::vec3(0, 0, 1);
        stale &= static_cast<uint8_t>(~kStaleForward);
    }
    return worldForward;
}
glm::vec3 Node::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Node::Up() const { return Rotation() * glm::vec3(0, 1, 0); }
void Node::SetForward(glm::vec3 f) { SetRotation(math::LookRotation(f)); }

void Node::DetachFromParent() {
    if (!parent) return;
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent = nullptr;
}

void Node::SetParent(Node* newParent, bool keepWorldPose) {
    if (newParent == parent) return;
    if (owner->IsDestroyed() || (newParent && newParent->owner->IsDestroyed())) return;
    // Refuse cycles: a node cannot go under its own descendant.
    for (Node* n = newParent; n; n = n->parent)
        if (n == this) return;
    glm::vec3 p = Position();
    glm::quat q = Rotation();
    glm::vec3 s = LossyScale();
    DetachFromParent();
    parent = newParent;
    if (parent) {
        // Nothing is known of how far the newcomer is marked.
        parent->children.push_back(this);
        parent->belowMark = 0;
    }
    if (keepWorldPose) {
        if (parent) {
            localPosition = parent->InverseTransformPoint(p);
            localRotation = Normalised(glm::conjugate(parent->Rotation()) * q);
            localScale = s * SafeInverse(parent->LossyScale());
        } else {
            localPosition = p;
            localRotation = q;
            localScale = s;
        }
    }
    MarkDirty(kMarkAll);
    World::ActivationChanged(owner);
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent) n = n->parent;
    return n;
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

int Node::SiblingIndex() const {
    if (!parent) return 0;
    auto it = std::find(parent->children.begin(), parent->children.end(), this);
    return static_cast<int>(it - parent->children.begin());
}

void Node::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    index = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (Node* c : current->children)
            if (c->owner->Name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(current);
}

void Node::Translate(glm::vec3 delta, bool worldSpace) {
    SetPosition(Position() + (worldSpace ? delta : Rotation() * delta));
}

void Node::Rotate(glm::vec3 eulerDegrees, bool worldSpace) {
    glm::quat r = math::Euler(eulerDegrees);
    if (worldSpace) SetRotation(r * Rotation());
    else SetLocalRotation(localRotation * r);
}

void Node::Rotate(glm::vec3 axis, float degrees, bool worldSpace) {
    glm::quat r = math::AngleAxis(degrees, axis);
    if (worldSpace) SetRotation(r * Rotation());
    else SetLocalRotation(localRotation * r);
}

void Node::RotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    glm::quat r = math::AngleAxis(degrees, axis);
    glm::vec3 p = point + r * (Position() - point);
    SetPositionAndRotation(p, r * Rotation());
}

void Node::LookAt(glm::vec3 point, glm::vec3 worldUp) {
    const glm::vec3 dir = point - Position();
    const float length = glm::length(dir);
    if (length < math::kEpsilon) return;
    SetRotation(math::LookRotation(dir, length, worldUp));
}

glm::vec3 Node::TransformPoint(glm::vec3 p) const { return glm::vec3(LocalToWorld() * glm::vec4(p, 1.f)); }

glm::vec3 Node::InverseTransformPoint(glm::vec3 p) const {
    UpdateWorld();
    const glm::vec3 turned = glm::conjugate(worldRotation) * (p - worldPosition);
    // Most parents are of unit scale: its inverse is 1 and the products by it are the values
    // themselves, to the bit (negative zeros included), so the divisions are left out.
    if (worldScale == glm::vec3(1.f)) return turned;
    return SafeInverse(worldScale) * turned;
}

glm::vec3 Node::TransformDirection(glm::vec3 d) const { return Rotation() * d; }
glm::vec3 Node::InverseTransformDirection(glm::vec3 d) const { return glm::conjugate(Rotation()) * d; }
glm::vec3 Node::TransformVector(glm::vec3 v) const { return glm::vec3(LocalToWorld() * glm::vec4(v, 0.f)); }

} // namespace engine
