#include "engine/physics/CollisionWorld.h"

#include "engine/core/Log.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// Below this a scale axis flattens the shape to nothing; Bullet would divide by it.
constexpr float kMinScale = 1e-6f;
// Directions shorter than this are zero, as everywhere else in the engine.
constexpr double kMinDirection = 1e-5;
// The cast segment is clipped to the union of all bounds grown by this much, so it starts and ends
// clear of every shape.
constexpr double kBoundsMargin = 1.0;
// Moving colliders give the broadphase bounds this much larger than the shape, so that a unit walking a
// few centimetres a frame rebuilds its part of the tree only every few frames; the shape itself is
// always tested at its current pose.
constexpr float kMoverSlack = 0.5f;
// Every shape's broadphase bounds are grown by this much at least.
constexpr float kBoundsPad = 0.02f;

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh, HeightField };

bool IsConvex(ShapeKind kind) {
    return kind == ShapeKind::Box || kind == ShapeKind::Sphere || kind == ShapeKind::Capsule;
}

btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
glm::dvec3 ToDouble(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

bool IsFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Collider {
    uint32_t id = 0;
    ShapeKind kind = ShapeKind::Box;

    // Bullet's mesh and height-field shapes point into these, so they live exactly as long as the shapes
    // (members are destroyed bottom-up: the object first, the data last).
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;

    // The shape before the node's scale, in the node's local space.
    glm::vec3 center{0.f};
    glm::vec3 halfExtents{0.f};
    float radius = 0.f;
    float height = 0.f;
    int axis = 1;
    // Height field: from sample (0, 0) to the middle of its bounds, where Bullet centres the shape.
    glm::vec3 fieldOffset{0.f};
    glm::vec2 spacing{1.f};
    int countX = 0;
    int countZ = 0;

    // Box, sphere and capsule after the node's scale, as the rays see them. The capsule's straight part
    // runs from -solidHalfStraight to +solidHalfStraight along `axis`.
    glm::vec3 solidHalfExtents{0.f};
    float solidRadius = 0.f;
    float solidHalfStraight = 0.f;

    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    // The scale the shape was last built with, and where that puts the shape's own frame in the world.
    glm::vec3 shapeScale{1.f};
    glm::vec3 shapeOrigin{0.f};
    // The bounds the broadphase holds; they contain the shape's own bounds.
    btVector3 slackMin{0.f, 0.f, 0.f}, slackMax{0.f, 0.f, 0.f};

    int layer = 0;
    // The group the broadphase holds for it: its layer bit, or 0 while it cannot be hit.
    uint32_t group = 0;
    bool isEnabled = true;
    bool isPoseUsable = true;
    bool hasGeometry = true;
    void* user = nullptr;

    bool IsHittable() const { return isEnabled && isPoseUsable && hasGeometry; }
};

// Sizes the solid for a scale and builds the Bullet shape that gives the broadphase its bounds. Spheres
// and capsules are rebuilt rather than scaled, because Bullet's scaling of them reads one axis only.
void BuildConvex(Collider& c, glm::vec3 scale) {
    const glm::vec3 s = glm::abs(scale);
    switch (c.kind) {
    case ShapeKind::Box:
        c.solidHalfExtents = c.halfExtents * s;
        c.shape = std::make_unique<btBoxShape>(ToBt(c.solidHalfExtents));
        break;
    case ShapeKind::Sphere:
        c.solidRadius = c.radius * std::max({s.x, s.y, s.z});
        c.shape = std::make_unique<btSphereShape>(c.solidRadius);
        break;
    case ShapeKind::Capsule: {
        const int a = c.axis;
        c.solidRadius = c.radius * std::max(s[(a + 1) % 3], s[(a + 2) % 3]);
        const float straight = std::max(c.height * s[a] - 2.f * c.solidRadius, 0.f);
        c.solidHalfStraight = 0.5f * straight;
        if (a == 0)
            c.shape = std::make_unique<btCapsuleShapeX>(c.solidRadius, straight);
        else if (a == 2)
            c.shape = std::make_unique<btCapsuleShapeZ>(c.solidRadius, straight);
        else
            c.shape = std::make_unique<btCapsuleShape>(c.solidRadius, straight);
        break;
    }
    default:
        break;
    }
}

// --- Exact ray tests in a solid's own frame. The ray is a + t b with t in [0, tMax]; a start inside the
// solid is no hit, which is what rays fired from within their own unit rely on.

bool RaySphere(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& centre, double r, double tMax,
               double& t, glm::dvec3& normal) {
    if (!(r > 0.0)) return false;
    const glm::dvec3 p = a - centre;
    const double c = glm::dot(p, p) - r * r;
    const double half = glm::dot(p, b);
    if (c < 0.0 || half >= 0.0) return false;
    const double disc = half * half - glm::dot(b, b) * c;
    if (disc < 0.0) return false;
    // The cancellation-free root: -half is positive here.
    const double root = c / (-half + std::sqrt(disc));
    if (root > tMax) return false;
    t = root;
    normal = (p + b * root) / r;
    return true;
}

bool RayBox(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& h, double tMax, double& t,
            glm::dvec3& normal) {
    double tNear = -std::numeric_limits<double>::infinity();
    double tFar = std::numeric_limits<double>::infinity();
    int nearAxis = -1;
    for (int i = 0; i < 3; ++i) {
        if (b[i] == 0.0) {
            if (std::abs(a[i]) > h[i]) return false;
            continue;
        }
        double t0 = (-h[i] - a[i]) / b[i];
        double t1 = (h[i] - a[i]) / b[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tNear) {
            tNear = t0;
            nearAxis = i;
        }
        tFar = std::min(tFar, t1);
    }
    // A start inside the box enters it behind the origin: tNear < 0.
    if (nearAxis < 0 || tNear > tFar || tNear < 0.0 || tNear > tMax) return false;
    t = tNear;
    normal = glm::dvec3(0.0);
    normal[nearAxis] = b[nearAxis] > 0.0 ? -1.0 : 1.0;
    return true;
}

bool RayCapsule(const glm::dvec3& a, const glm::dvec3& b, int axis, double halfStraight, double r,
                double tMax, double& t, glm::dvec3& normal) {
    if (!(r > 0.0)) return false;
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const double along = std::clamp(a[axis], -halfStraight, halfStraight);
    const double ai = a[i], aj = a[j], ak = a[axis] - along;
    if (ai * ai + aj * aj + ak * ak < r * r) return false;

    // The capsule is the union of its straight side and two end spheres, and the ray starts outside all
    // three, so its entry is the earliest entry into any of them.
    bool isHit = false;
    double best = tMax;
    const double sideA = b[i] * b[i] + b[j] * b[j];
    const double sideHalf = ai * b[i] + aj * b[j];
    const double sideC = ai * ai + aj * aj - r * r;
    if (sideA > 0.0 && sideC >= 0.0 && sideHalf < 0.0) {
        const double disc = sideHalf * sideHalf - sideA * sideC;
        if (disc >= 0.0) {
            const double root = sideC / (-sideHalf + std::sqrt(disc));
            const double k = a[axis] + b[axis] * root;
            if (root <= best && std::abs(k) <= halfStraight) {
                best = root;
                normal = glm::dvec3(0.0);
                normal[i] = (ai + b[i] * root) / r;
                normal[j] = (aj + b[j] * root) / r;
                isHit = true;
            }
        }
    }
    for (double side : {-1.0, 1.0}) {
        glm::dvec3 centre(0.0);
        centre[axis] = side * halfStraight;
        double root;
        glm::dvec3 n;
        if (RaySphere(a, b, centre, r, best, root, n)) {
            best = root;
            normal = n;
            isHit = true;
        }
    }
    if (isHit) t = best;
    return isHit;
}

// Bullet's side of a query: the closest mesh or height-field hit (and convex ones when Bullet solves
// them). With isAnyHitEnough the first hit ends the query, since Bullet stops once the fraction is 0.
struct BulletResult : btCollisionWorld::RayResultCallback {
    double fraction = 1.0;
    glm::dvec3 normal{0.0};
    bool isAnyHitEnough = false;

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        if (result.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_collisionObject = result.m_collisionObject;
        const btVector3 n = normalInWorldSpace
                                ? result.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        normal = ToDouble(n);
        fraction = result.m_hitFraction;
        m_closestHitFraction = isAnyHitEnough ? btScalar(0) : result.m_hitFraction;
        return m_closestHitFraction;
    }
};

// One query over the broadphase. Boxes, spheres and capsules, and vertical rays on height fields, are
// solved exactly here in double; the rest goes to Bullet's own tests. Nothing here allocates.
struct RayQuery : btBroadphaseRayCallback {
    BulletResult result;
    btTransform fromTransform, toTransform;
    glm::dvec3 from{0.0}, delta{0.0};
    int mask = 0;
    bool isBulletOnly = false;

    RayQuery(const btVector3& rayFrom, const btVector3& rayTo, uint32_t queryMask, bool bulletOnly) {
        // The ray's own group must be all bits, or objects whose mask lacks bit 0 would hide from it.
        result.m_collisionFilterGroup = -1;
        result.m_collisionFilterMask = static_cast<int>(queryMask);
        result.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        mask = static_cast<int>(queryMask);
        isBulletOnly = bulletOnly;
        fromTransform.setIdentity();
        fromTransform.setOrigin(rayFrom);
        toTransform.setIdentity();
        toTransform.setOrigin(rayTo);
        from = ToDouble(rayFrom);
        delta = ToDouble(rayTo) - from;

        // The broadphase's cached ray data, set up the way its own ray test expects.
        const btVector3 dir = (rayTo - rayFrom).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(rayTo - rayFrom);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0)) return false;
        if ((proxy->m_collisionFilterGroup & mask) == 0) return true;
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* c = static_cast<const Collider*>(object->getUserPointer());
        if (!isBulletOnly && IsConvex(c->kind))
            CastConvex(*c, object);
        else if (isBulletOnly || c->kind != ShapeKind::HeightField || !CastFieldVertical(*c, object))
            btCollisionWorld::rayTestSingle(fromTransform, toTransform,
                                            const_cast<btCollisionObject*>(object),
                                            object->getCollisionShape(), object->getWorldTransform(), result);
        return true;
    }

    void Record(const btCollisionObject* object, double t, const glm::dvec3& worldNormal) {
        if (result.hasHit() && t >= result.fraction) return;
        result.m_collisionObject = object;
        result.fraction = t;
        result.normal = worldNormal;
        result.m_closestHitFraction = result.isAnyHitEnough ? btScalar(0) : static_cast<btScalar>(t);
    }

    // Ground rays fall straight down onto the terrain, so they need one cell of one field: its height
    // is read off the two triangles Bullet splits the cell into (corner (x+1, z) to (x, z+1)). Unlike
    // Bullet's own lookup this keeps the far edge of the field, so a ray on a seam between two tiles
    // hits both. False when the ray is not vertical in the field's frame.
    bool CastFieldVertical(const Collider& c, const btCollisionObject* object) {
        const glm::dquat rotation(c.rotation);
        const glm::dvec3 a = glm::conjugate(rotation) * (from - glm::dvec3(c.position));
        const glm::dvec3 b = glm::conjugate(rotation) * delta;
        const double length = glm::length(b);
        if (std::abs(b.x) > 1e-9 * length || std::abs(b.z) > 1e-9 * length) return false;

        const glm::dvec3 s(c.shapeScale);
        const double cellX = c.spacing.x * s.x, cellZ = c.spacing.y * s.z;
        const double u = a.x / cellX, v = a.z / cellZ;
        const int lastX = c.countX - 1, lastZ = c.countZ - 1;
        constexpr double kEdge = 1e-7;
        if (u < -kEdge || v < -kEdge || u > lastX + kEdge || v > lastZ + kEdge) return true;
        const int i = std::clamp(static_cast<int>(std::floor(u)), 0, lastX - 1);
        const int j = std::clamp(static_cast<int>(std::floor(v)), 0, lastZ - 1);
        const double fu = u - i, fv = v - j;
        auto height = [&](int x, int z) { return s.y * static_cast<double>(c.heights[x + z * c.countX]); };
        const double h00 = height(i, j), h10 = height(i + 1, j), h01 = height(i, j + 1),
                     h11 = height(i + 1, j + 1);
        double y, slopeX, slopeZ;
        if (fu + fv <= 1.0) {
            slopeX = (h10 - h00) / cellX;
            slopeZ = (h01 - h00) / cellZ;
            y = h00 + (h10 - h00) * fu + (h01 - h00) * fv;
        } else {
            slopeX = (h11 - h01) / cellX;
            slopeZ = (h11 - h10) / cellZ;
            y = h11 + (h01 - h11) * (1.0 - fu) + (h10 - h11) * (1.0 - fv);
        }
        const double t = (y - a.y) / b.y;
        if (!(t >= 0.0 && t <= result.fraction)) return true;
        glm::dvec3 n = glm::normalize(glm::dvec3(-slopeX, 1.0, -slopeZ));
        if (glm::dot(n, b) > 0.0) n = -n;
        Record(object, t, rotation * n);
        return true;
    }

    void CastConvex(const Collider& c, const btCollisionObject* object) {
        const glm::dquat toLocal = glm::conjugate(glm::dquat(c.rotation));
        const glm::dvec3 a = toLocal * (from - glm::dvec3(c.shapeOrigin));
        const glm::dvec3 b = toLocal * delta;
        double t = 0.0;
        glm::dvec3 n(0.0);
        bool isHit = false;
        switch (c.kind) {
        case ShapeKind::Box:
            isHit = RayBox(a, b, glm::dvec3(c.solidHalfExtents), result.fraction, t, n);
            break;
        case ShapeKind::Sphere:
            isHit = RaySphere(a, b, glm::dvec3(0.0), c.solidRadius, result.fraction, t, n);
            break;
        case ShapeKind::Capsule:
            isHit = RayCapsule(a, b, c.axis, c.solidHalfStraight, c.solidRadius, result.fraction, t, n);
            break;
        default:
            break;
        }
        if (isHit) Record(object, t, glm::dquat(c.rotation) * n);
    }
};

struct Segment {
    glm::dvec3 origin{0.0};
    glm::dvec3 direction{0.0};
    double length = 0.0;
    btVector3 from, to;
};

// Normalises the ray in double and clips it to the world's bounds plus a margin, so that a ray from far
// away or of unlimited length is cast over a short float segment. False when nothing can be hit.
bool ClipRay(const btVector3& lo, const btVector3& hi, glm::vec3 origin, glm::vec3 direction, float maxLength,
             Segment& seg) {
    if (!(maxLength > 0.f) || !IsFinite(origin) || !IsFinite(direction)) return false;
    const glm::dvec3 d(direction);
    const double dLength = glm::length(d);
    if (!(dLength >= kMinDirection)) return false;
    seg.origin = glm::dvec3(origin);
    seg.direction = d / dLength;
    seg.length = static_cast<double>(maxLength);

    double tEnter = 0.0, tExit = seg.length;
    for (int a = 0; a < 3; ++a) {
        const double o = seg.origin[a], v = seg.direction[a];
        const double bMin = static_cast<double>(lo[a]) - kBoundsMargin;
        const double bMax = static_cast<double>(hi[a]) + kBoundsMargin;
        if (v == 0.0) {
            if (o < bMin || o > bMax) return false;
            continue;
        }
        double t0 = (bMin - o) / v, t1 = (bMax - o) / v;
        if (t0 > t1) std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    const glm::dvec3 from = seg.origin + seg.direction * tEnter;
    const glm::dvec3 to = seg.origin + seg.direction * tExit;
    seg.from = btVector3(static_cast<float>(from.x), static_cast<float>(from.y), static_cast<float>(from.z));
    seg.to = btVector3(static_cast<float>(to.x), static_cast<float>(to.y), static_cast<float>(to.z));
    // Bullet normalises the segment; one that rounds to a point cannot be cast.
    return (seg.to - seg.from).length2() > btScalar(1e-24);
}

// One of the world's two broadphase trees, and which layers its hittable colliders are on, so that a
// query whose mask sees none of them skips the tree altogether.
struct Tree {
    // Only rays are ever asked for, never pairs: a null pair cache and deferred collision keep moves from
    // looking for overlaps at all.
    btNullPairCache pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    std::array<int, 32> perLayer{};
    uint32_t layers = 0;
    int count = 0;

    Tree() { broadphase.m_deferedcollide = true; }

    void CountGroup(uint32_t group, int delta) {
        if (group == 0) return;
        const int layer = std::countr_zero(group);
        perLayer[layer] += delta;
        layers = perLayer[layer] > 0 ? layers | group : layers & ~group;
    }
};

} // namespace

struct CollisionWorld::Impl {
    // Terrain and meshes are few, large and still; boxes, spheres and capsules are many, small and on the
    // move. Apart, the ground rays walk a tree of a few tiles and skip the crowd of units entirely.
    Tree fixedTree;
    Tree moverTree;
    std::unordered_map<uint32_t, std::unique_ptr<Collider>> colliders;
    uint32_t nextId = 1;

    ~Impl() {
        for (auto& [id, c] : colliders)
            TreeOf(*c).broadphase.destroyProxy(c->object.getBroadphaseHandle(), nullptr);
    }

    Tree& TreeOf(const Collider& c) { return IsConvex(c.kind) ? moverTree : fixedTree; }

    Collider* Find(uint32_t id) const {
        if (id == 0) return nullptr;
        auto it = colliders.find(id);
        return it == colliders.end() ? nullptr : it->second.get();
    }

    uint32_t NewId() {
        while (nextId == 0 || colliders.contains(nextId))
            ++nextId;
        return nextId++;
    }

    Collider& Add(std::unique_ptr<Collider> owned) {
        Collider& c = *owned;
        c.id = NewId();
        c.object.setCollisionShape(c.shape.get());
        c.object.setUserPointer(&c);
        PlaceShape(c);
        Tree& tree = TreeOf(c);
        Bounds(c, c.slackMin, c.slackMax);
        c.object.setBroadphaseHandle(tree.broadphase.createProxy(
            c.slackMin, c.slackMax, c.shape->getShapeType(), &c.object, 0, -1, nullptr));
        ++tree.count;
        UpdateFilter(c);
        colliders.emplace(c.id, std::move(owned));
        return c;
    }

    // The scale that goes into the shape itself; height fields ignore its sign.
    static glm::vec3 ShapeScaleOf(const Collider& c, glm::vec3 scale) {
        return c.kind == ShapeKind::HeightField ? glm::abs(scale) : scale;
    }

    static void PlaceShape(Collider& c) {
        c.shapeOrigin = c.position + c.rotation * (c.shapeScale * (c.center + c.fieldOffset));
        c.object.setWorldTransform(btTransform(
            btQuaternion(c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w), ToBt(c.shapeOrigin)));
    }

    static void Bounds(const Collider& c, btVector3& lo, btVector3& hi) {
        c.shape->getAabb(c.object.getWorldTransform(), lo, hi);
        // A flat field or mesh has no thickness at all; the ray-box test should not have to meet it
        // exactly.
        const btVector3 pad(kBoundsPad, kBoundsPad, kBoundsPad);
        lo -= pad;
        hi += pad;
    }

    // Keeps the broadphase bounds around the shape: exact for a shape that was rebuilt or does not move
    // (slack 0), loose for one that moves.
    void UpdateBounds(Collider& c, float slack) {
        btVector3 lo, hi;
        Bounds(c, lo, hi);
        const bool isInside = slack > 0.f && lo.x() >= c.slackMin.x() && lo.y() >= c.slackMin.y() &&
                              lo.z() >= c.slackMin.z() && hi.x() <= c.slackMax.x() &&
                              hi.y() <= c.slackMax.y() && hi.z() <= c.slackMax.z();
        if (isInside) return;
        const btVector3 pad(slack, slack, slack);
        c.slackMin = lo - pad;
        c.slackMax = hi + pad;
        TreeOf(c).broadphase.setAabb(c.object.getBroadphaseHandle(), c.slackMin, c.slackMax, nullptr);
    }

    // Hiding a collider from every query by its group is far cheaper than taking it out of the tree.
    void UpdateFilter(Collider& c) {
        const uint32_t group = c.IsHittable() ? uint32_t{1} << c.layer : 0u;
        if (group == c.group) return;
        Tree& tree = TreeOf(c);
        tree.CountGroup(c.group, -1);
        tree.CountGroup(group, +1);
        c.group = group;
        c.object.getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(group);
    }

    // The union of the bounds of the trees a mask can see; false when it sees none.
    bool QueryBounds(uint32_t mask, btVector3& lo, btVector3& hi) {
        bool isAny = false;
        for (Tree* tree : {&fixedTree, &moverTree}) {
            if (tree->count == 0 || (tree->layers & mask) == 0) continue;
            btVector3 treeLo, treeHi;
            tree->broadphase.getBroadphaseAabb(treeLo, treeHi);
            if (isAny) {
                lo.setMin(treeLo);
                hi.setMax(treeHi);
            } else {
                lo = treeLo;
                hi = treeHi;
                isAny = true;
            }
        }
        return isAny;
    }

    void Cast(const Segment& seg, uint32_t mask, RayQuery& query) {
        for (Tree* tree : {&fixedTree, &moverTree}) {
            if (tree->count == 0 || (tree->layers & mask) == 0) continue;
            tree->broadphase.rayTest(seg.from, seg.to, query);
            if (query.result.m_closestHitFraction == btScalar(0)) return;
        }
    }

    void ApplyScale(Collider& c, glm::vec3 scale) {
        c.shapeScale = scale;
        switch (c.kind) {
        case ShapeKind::Box:
        case ShapeKind::Sphere:
        case ShapeKind::Capsule:
            BuildConvex(c, scale);
            c.object.setCollisionShape(c.shape.get());
            break;
        case ShapeKind::Mesh:
            if (c.meshShape) c.shape->setLocalScaling(ToBt(scale));
            break;
        case ShapeKind::HeightField:
            if (c.hasGeometry)
                c.shape->setLocalScaling(btVector3(c.spacing.x * scale.x, scale.y, c.spacing.y * scale.z));
            break;
        }
    }

    void BuildMesh(Collider& c, std::span<const glm::vec3> vertices, std::span<const uint32_t> indices) {
        std::vector<glm::vec3> verts(vertices.begin(), vertices.end());
        std::vector<int> tris;
        tris.reserve(indices.size() / 3 * 3);
        if (indices.size() % 3 != 0)
            Log::Write("engine: triangle mesh has " + std::to_string(indices.size()) +
                       " indices, not a multiple of 3; the last " + std::to_string(indices.size() % 3) +
                       " are ignored");
        size_t dropped = 0;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const uint32_t a = indices[i], b = indices[i + 1], k = indices[i + 2];
            const bool isValid = a < verts.size() && b < verts.size() && k < verts.size() &&
                                 IsFinite(verts[a]) && IsFinite(verts[b]) && IsFinite(verts[k]);
            if (!isValid) {
                ++dropped;
                continue;
            }
            tris.insert(tris.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(k)});
        }
        if (dropped > 0)
            Log::Write("engine: triangle mesh: dropped " + std::to_string(dropped) +
                       " triangles with an index out of range or a non-finite vertex");

        std::unique_ptr<btTriangleIndexVertexArray> data;
        std::unique_ptr<btBvhTriangleMeshShape> bvh;
        std::unique_ptr<btCollisionShape> shape;
        const int triangleCount = static_cast<int>(tris.size() / 3);
        if (triangleCount > 0) {
            data = std::make_unique<btTriangleIndexVertexArray>(
                triangleCount, tris.data(), static_cast<int>(3 * sizeof(int)), static_cast<int>(verts.size()),
                reinterpret_cast<btScalar*>(verts.data()), static_cast<int>(sizeof(glm::vec3)));
            bvh = std::make_unique<btBvhTriangleMeshShape>(data.get(), true);
            shape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh.get(), ToBt(c.shapeScale));
        } else {
            shape = std::make_unique<btEmptyShape>();
        }

        // Swap in the new shape before the old one, and the data it points at, goes away.
        c.object.setCollisionShape(shape.get());
        c.shape = std::move(shape);
        c.meshShape = std::move(bvh);
        c.meshData = std::move(data);
        c.indices = std::move(tris);
        c.vertices = std::move(verts);
        c.hasGeometry = triangleCount > 0;
    }
};

CollisionWorld::CollisionWorld() : impl(std::make_unique<Impl>()) {}

CollisionWorld::~CollisionWorld() = default;

uint32_t CollisionWorld::CreateBox(glm::vec3 center, glm::vec3 halfExtents) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::Box;
    c->center = IsFinite(center) ? center : glm::vec3(0.f);
    c->halfExtents = IsFinite(halfExtents) ? glm::abs(halfExtents) : glm::vec3(0.f);
    BuildConvex(*c, c->shapeScale);
    return impl->Add(std::move(c)).id;
}

uint32_t CollisionWorld::CreateSphere(glm::vec3 center, float radius) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::Sphere;
    c->center = IsFinite(center) ? center : glm::vec3(0.f);
    c->radius = std::isfinite(radius) ? std::abs(radius) : 0.f;
    BuildConvex(*c, c->shapeScale);
    return impl->Add(std::move(c)).id;
}

uint32_t CollisionWorld::CreateCapsule(glm::vec3 center, float radius, float height, int axis) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::Capsule;
    c->center = IsFinite(center) ? center : glm::vec3(0.f);
    c->radius = std::isfinite(radius) ? std::abs(radius) : 0.f;
    c->height = std::isfinite(height) ? std::abs(height) : 0.f;
    if (axis < 0 || axis > 2) {
        Log::Write("engine: capsule axis " + std::to_string(axis) + " is not 0, 1 or 2; using 1 (y)");
        axis = 1;
    }
    c->axis = axis;
    BuildConvex(*c, c->shapeScale);
    return impl->Add(std::move(c)).id;
}

uint32_t CollisionWorld::CreateTriangleMesh(std::span<const glm::vec3> vertices,
                                            std::span<const uint32_t> indices) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::Mesh;
    impl->BuildMesh(*c, vertices, indices);
    return impl->Add(std::move(c)).id;
}

void CollisionWorld::SetTriangleMesh(uint32_t id, std::span<const glm::vec3> vertices,
                                     std::span<const uint32_t> indices) {
    Collider* c = impl->Find(id);
    if (!c) return;
    if (c->kind != ShapeKind::Mesh) {
        Log::Write("engine: SetTriangleMesh on collider " + std::to_string(id) + ", which is not a mesh");
        return;
    }
    impl->BuildMesh(*c, vertices, indices);
    impl->UpdateBounds(*c, 0.f);
    impl->UpdateFilter(*c);
}

uint32_t CollisionWorld::CreateHeightField(int countX, int countZ, std::span<const float> heights,
                                           float spacingX, float spacingZ) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::HeightField;
    const bool isSizeValid = countX >= 2 && countZ >= 2 &&
                             heights.size() >= static_cast<size_t>(countX) * static_cast<size_t>(countZ);
    const bool isSpacingValid =
        std::isfinite(spacingX) && std::isfinite(spacingZ) && spacingX > 0.f && spacingZ > 0.f;
    if (!isSizeValid || !isSpacingValid) {
        Log::Write("engine: height field " + std::to_string(countX) + " x " + std::to_string(countZ) +
                   " with " + std::to_string(heights.size()) + " samples and spacing " +
                   std::to_string(spacingX) + ", " + std::to_string(spacingZ) +
                   " is not usable; it is never hit");
        c->shape = std::make_unique<btEmptyShape>();
        c->hasGeometry = false;
        return impl->Add(std::move(c)).id;
    }

    const size_t count = static_cast<size_t>(countX) * static_cast<size_t>(countZ);
    c->heights.assign(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(count));
    size_t replaced = 0;
    for (float& h : c->heights) {
        if (!std::isfinite(h)) {
            h = 0.f;
            ++replaced;
        }
    }
    if (replaced > 0)
        Log::Write("engine: height field: " + std::to_string(replaced) + " non-finite samples read as 0");
    const auto [lo, hi] = std::minmax_element(c->heights.begin(), c->heights.end());
    const float minHeight = *lo, maxHeight = *hi;

    auto field = std::make_unique<btHeightfieldTerrainShape>(countX, countZ, c->heights.data(), minHeight,
                                                             maxHeight, 1, false);
    // Chunked height bounds let long, flat rays skip most cells.
    field->buildAccelerator();
    field->setLocalScaling(btVector3(spacingX, 1.f, spacingZ));
    c->spacing = {spacingX, spacingZ};
    c->countX = countX;
    c->countZ = countZ;
    // Bullet centres the field on its bounds; shift it back so sample (0, 0) sits at the local origin and
    // heights read as they are.
    c->fieldOffset = {0.5f * spacingX * static_cast<float>(countX - 1), 0.5f * (minHeight + maxHeight),
                      0.5f * spacingZ * static_cast<float>(countZ - 1)};
    c->shape = std::move(field);
    return impl->Add(std::move(c)).id;
}

void CollisionWorld::Destroy(uint32_t id) {
    auto it = id == 0 ? impl->colliders.end() : impl->colliders.find(id);
    if (it == impl->colliders.end()) return;
    Collider& c = *it->second;
    Tree& tree = impl->TreeOf(c);
    tree.CountGroup(c.group, -1);
    --tree.count;
    tree.broadphase.destroyProxy(c.object.getBroadphaseHandle(), nullptr);
    impl->colliders.erase(it);
}

void CollisionWorld::SetPose(uint32_t id, glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    Collider* c = impl->Find(id);
    if (!c) return;
    const float rotationLength = glm::length(rotation);
    const bool isUsable = IsFinite(position) && IsFinite(scale) && std::isfinite(rotationLength) &&
                          rotationLength > 1e-6f && std::abs(scale.x) >= kMinScale &&
                          std::abs(scale.y) >= kMinScale && std::abs(scale.z) >= kMinScale;
    c->isPoseUsable = isUsable;
    if (isUsable) {
        // The broadphase must never see a non-finite box, so an unusable pose keeps the last good one.
        c->position = position;
        c->rotation = rotation / rotationLength;
        const glm::vec3 shapeScale = Impl::ShapeScaleOf(*c, scale);
        const bool isRescaled = shapeScale != c->shapeScale;
        if (isRescaled) impl->ApplyScale(*c, shapeScale);
        Impl::PlaceShape(*c);
        impl->UpdateBounds(*c, IsConvex(c->kind) && !isRescaled ? kMoverSlack : 0.f);
    }
    impl->UpdateFilter(*c);
}

void CollisionWorld::SetEnabled(uint32_t id, bool enabled) {
    if (Collider* c = impl->Find(id)) {
        c->isEnabled = enabled;
        impl->UpdateFilter(*c);
    }
}

void CollisionWorld::SetLayer(uint32_t id, int layer) {
    Collider* c = impl->Find(id);
    if (!c) return;
    if (layer < 0 || layer >= 32) {
        Log::Write("engine: layer " + std::to_string(layer) + " is outside 0..31; collider " +
                   std::to_string(id) + " keeps layer " + std::to_string(c->layer));
        return;
    }
    c->layer = layer;
    impl->UpdateFilter(*c);
}

void CollisionWorld::SetUser(uint32_t id, void* user) {
    if (Collider* c = impl->Find(id)) c->user = user;
}

bool CollisionWorld::Contains(uint32_t id) const {
    return impl->Find(id) != nullptr;
}

void* CollisionWorld::GetUser(uint32_t id) const {
    const Collider* c = impl->Find(id);
    return c ? c->user : nullptr;
}

RayHit CollisionWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask) const {
    RayHit hit;
    Segment seg;
    btVector3 lo, hi;
    if (!impl->QueryBounds(mask, lo, hi) || !ClipRay(lo, hi, origin, direction, maxLength, seg)) return hit;
    RayQuery query(seg.from, seg.to, mask, isBulletNarrowphaseOnly);
    impl->Cast(seg, mask, query);
    const BulletResult& r = query.result;
    if (!r.hasHit()) return hit;

    const auto* c = static_cast<const Collider*>(r.m_collisionObject->getUserPointer());
    // The point on the cast segment, in double; its distance is measured from the caller's origin.
    const glm::dvec3 point = query.from + query.delta * r.fraction;
    const double distance = std::clamp(glm::dot(point - seg.origin, seg.direction), 0.0, seg.length);

    glm::dvec3 normal = r.normal;
    if (c->kind == ShapeKind::Mesh) {
        // Bullet hits the unscaled mesh and turns its normal without the scale; normals take the inverse.
        const glm::dquat rotation(c->rotation);
        normal = rotation * ((glm::conjugate(rotation) * normal) / glm::dvec3(c->shapeScale));
    }
    const double normalLength = glm::length(normal);
    normal = normalLength > 0.0 ? normal / normalLength : -seg.direction;
    if (glm::dot(normal, seg.direction) > 0.0) normal = -normal;

    hit.point = glm::vec3(point);
    hit.normal = glm::vec3(normal);
    hit.distance = static_cast<float>(distance);
    hit.collider = c->id;
    hit.user = c->user;
    return hit;
}

bool CollisionWorld::RayAny(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask) const {
    Segment seg;
    btVector3 lo, hi;
    if (!impl->QueryBounds(mask, lo, hi) || !ClipRay(lo, hi, origin, direction, length, seg)) return false;
    RayQuery query(seg.from, seg.to, mask, isBulletNarrowphaseOnly);
    query.result.isAnyHitEnough = true;
    impl->Cast(seg, mask, query);
    return query.result.hasHit();
}

} // namespace engine
