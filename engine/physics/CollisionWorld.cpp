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
// The segment handed to Bullet is clipped to bounds grown by this much, so it starts and ends clear of
// the shapes it is tested against.
constexpr double kBoundsMargin = 1.0;
// Moving colliders give Bullet's broadphase bounds this much larger than the shape, so that a unit
// walking a few centimetres a frame rebuilds its part of the tree only every few frames; the shape itself
// is always tested at its current pose.
constexpr float kMoverSlack = 0.5f;
// Every shape's bounds are grown by this much at least: a flat field or mesh has no thickness at all,
// and the ray-box tests should not have to meet it exactly.
constexpr float kBoundsPad = 0.02f;

// The grid the exact queries walk: level k has square cells of kFinestCell * 2^k in x and z, and holds
// the colliders at most one cell wide, each in the one cell that holds the centre of its bounds.
// Colliders too large or too far out for every level are tested one by one. The finest cells are 16
// units wide, not a few centimetres: a short ray then crosses few cells, and a cell among a crowd of units
// holds one or two of them.
constexpr int kGridLevels = 12;
constexpr double kFinestCell = 16.0;
constexpr double kLevelRatio = 2.0;
constexpr int kNotInGrid = -1;
constexpr int kOversizeLevel = kGridLevels;
// Cell indices stay well inside 32 bits.
constexpr double kMaxCellIndex = 1e9;

enum class ShapeKind : uint8_t { Box, Sphere, Capsule, Mesh, HeightField };

bool IsConvex(ShapeKind kind) {
    return kind == ShapeKind::Box || kind == ShapeKind::Sphere || kind == ShapeKind::Capsule;
}

btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
btVector3 ToBt(const glm::dvec3& v) {
    return {static_cast<btScalar>(v.x), static_cast<btScalar>(v.y), static_cast<btScalar>(v.z)};
}
glm::dvec3 ToDouble(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// Where a rotation takes the unit vector along `axis` (0 x, 1 y, 2 z): a column of its matrix.
inline glm::dvec3 TurnedAxis(const glm::quat& q, int axis) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    switch (axis) {
    case 0:
        return {1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y + w * z), 2.0 * (x * z - w * y)};
    case 1:
        return {2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z + w * x)};
    default:
        return {2.0 * (x * z + w * y), 2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + y * y)};
    }
}

// Floor of a value well inside the range of int64, without the library call the baseline target makes of
// std::floor.
inline int64_t FloorToInt(double v) {
    const auto i = static_cast<int64_t>(v);
    return i - (static_cast<double>(i) > v ? 1 : 0);
}

bool IsFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

struct Collider {
    // What the grid walks and the exact tests read comes first, packed into a few cache lines.

    // Where the grid holds it: a level (or kNotInGrid, kOversizeLevel), a cell, and its place in the
    // list of the cell's hash bucket.
    Collider* gridNext = nullptr;
    Collider* gridPrev = nullptr;
    int32_t cellX = 0, cellZ = 0;
    int gridLevel = kNotInGrid;
    uint32_t bucket = 0;
    // The group queries filter by: its layer bit, or 0 while it cannot be hit.
    uint32_t group = 0;
    ShapeKind kind = ShapeKind::Box;
    // Terrain is seldom turned; its rays then skip the turn into its frame.
    bool isUnrotated = true;
    // The world bounds of the shape at its current pose, padded.
    glm::dvec3 boundsMin{0.0}, boundsMax{0.0};

    // Box, sphere and capsule after the node's scale, as the rays see them. The capsule's straight part
    // runs from -solidHalfStraight to +solidHalfStraight along `axis`.
    glm::vec3 solidHalfExtents{0.f};
    float solidRadius = 0.f;
    float solidHalfStraight = 0.f;
    int axis = 1;
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    // The scale the shape was last built with, and where that puts the shape's own frame in the world.
    glm::vec3 shapeScale{1.f};
    glm::vec3 shapeOrigin{0.f};

    uint32_t id = 0;
    int layer = 0;
    bool isEnabled = true;
    bool isPoseUsable = true;
    bool hasGeometry = true;
    // Bullet's copy of the pose (world transform and broadphase bounds) lags behind until a query that
    // goes through Bullet's broadphase needs it.
    bool isBulletStale = false;
    void* user = nullptr;

    // The shape before the node's scale, in the node's local space.
    glm::vec3 center{0.f};
    glm::vec3 halfExtents{0.f};
    float radius = 0.f;
    float height = 0.f;
    // Height field: from sample (0, 0) to the middle of its bounds, where Bullet centres the shape.
    glm::vec3 fieldOffset{0.f};
    glm::vec2 spacing{1.f};
    int countX = 0;
    int countZ = 0;
    float minHeight = 0.f;
    float maxHeight = 0.f;
    // One over a field cell's world size in x and z, at the current scale.
    double fieldInverseX = 1.0;
    double fieldInverseZ = 1.0;

    // The bounds Bullet's broadphase holds; they contain the shape's own bounds.
    btVector3 slackMin{0.f, 0.f, 0.f}, slackMax{0.f, 0.f, 0.f};

    // Bullet's mesh and height-field shapes point into these, so they live exactly as long as the shapes
    // (members are destroyed bottom-up: the object first, the data last).
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    std::vector<float> heights;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<btBvhTriangleMeshShape> meshShape;
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;

    bool IsHittable() const { return isEnabled && isPoseUsable && hasGeometry; }
};

// Sizes the solid for a scale and builds the Bullet shape that Bullet's own tests use. Spheres and
// capsules are rebuilt rather than scaled, because Bullet's scaling of them reads one axis only.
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
// solid is no hit (isInside tells it apart from a plain miss), which is what rays fired from within their
// own unit rely on.

bool RaySphere(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& centre, double r, double tMax,
               double& t, glm::dvec3& normal, bool& isInside) {
    if (!(r > 0.0)) return false;
    const glm::dvec3 p = a - centre;
    const double c = glm::dot(p, p) - r * r;
    if (c < 0.0) {
        isInside = true;
        return false;
    }
    const double half = glm::dot(p, b);
    if (half >= 0.0) return false;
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
            glm::dvec3& normal, bool& isInside) {
    if (std::abs(a.x) < h.x && std::abs(a.y) < h.y && std::abs(a.z) < h.z) {
        isInside = true;
        return false;
    }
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
                double tMax, double& t, glm::dvec3& normal, bool& isInside) {
    if (!(r > 0.0)) return false;
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const double along = std::clamp(a[axis], -halfStraight, halfStraight);
    const double ai = a[i], aj = a[j], ak = a[axis] - along;
    if (ai * ai + aj * aj + ak * ak < r * r) {
        isInside = true;
        return false;
    }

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
        bool isInsideCap = false;
        if (RaySphere(a, b, centre, r, best, root, n, isInsideCap)) {
            best = root;
            normal = n;
            isHit = true;
        }
    }
    if (isHit) t = best;
    return isHit;
}

// Both faces count. The edges are shared with the neighbouring triangles, so they are kept with a little
// slack: a ray along an edge must hit one of the two.
bool RayTriangle(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& p0, const glm::dvec3& p1,
                 const glm::dvec3& p2, double tMax, double& t, glm::dvec3& normal) {
    constexpr double kEdgeSlack = 1e-9;
    const glm::dvec3 e1 = p1 - p0, e2 = p2 - p0;
    const glm::dvec3 pv = glm::cross(b, e2);
    const double det = glm::dot(e1, pv);
    if (det == 0.0) return false;
    const double inverse = 1.0 / det;
    const glm::dvec3 tv = a - p0;
    const double u = glm::dot(tv, pv) * inverse;
    if (u < -kEdgeSlack || u > 1.0 + kEdgeSlack) return false;
    const glm::dvec3 qv = glm::cross(tv, e1);
    const double v = glm::dot(b, qv) * inverse;
    if (v < -kEdgeSlack || u + v > 1.0 + kEdgeSlack) return false;
    const double root = glm::dot(e2, qv) * inverse;
    if (!(root >= 0.0 && root <= tMax)) return false;
    t = root;
    normal = glm::cross(e1, e2);
    return true;
}

// The part [t0, t1] of the ray o + t d inside the box; false when it misses. `inverse` is 1 / d per axis
// (infinite for a zero component).
[[gnu::always_inline]] inline bool ClipToBox(const glm::dvec3& o, const glm::dvec3& d,
                                             const glm::dvec3& inverse, const glm::dvec3& lo,
                                             const glm::dvec3& hi, double& t0, double& t1) {
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0.0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        double ta = (lo[i] - o[i]) * inverse[i], tb = (hi[i] - o[i]) * inverse[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Bullet's side of a query: the closest mesh hit on the exact path, or any hit when Bullet answers the
// whole query. With isAnyHitEnough the first hit ends the query, since Bullet stops once the fraction is 0.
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

void SetFilter(BulletResult& result, uint32_t mask) {
    // The ray's own group must be all bits, or objects whose mask lacks bit 0 would hide from it.
    result.m_collisionFilterGroup = -1;
    result.m_collisionFilterMask = static_cast<int>(mask);
    result.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
}

// A query answered by Bullet alone: its broadphase, and its own test for every shape.
struct BulletQuery : btBroadphaseRayCallback {
    BulletResult result;
    btTransform fromTransform, toTransform;
    glm::dvec3 from{0.0}, delta{0.0};
    int mask = 0;

    BulletQuery(const btVector3& rayFrom, const btVector3& rayTo, uint32_t queryMask) {
        SetFilter(result, queryMask);
        mask = static_cast<int>(queryMask);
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
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        btCollisionWorld::rayTestSingle(fromTransform, toTransform, object, object->getCollisionShape(),
                                        object->getWorldTransform(), result);
        return true;
    }
};

// What the exact path found.
struct ExactHit {
    const Collider* collider = nullptr;
    double t = 0.0;
    glm::dvec3 normal{0.0};
};

// One query on the exact path: the ray origin + t direction (unit length) for t in [0, best], shrinking
// as hits are found. Boxes, spheres, capsules and height fields are solved here in double; meshes go to
// Bullet's own test on a short segment around them. Nothing here allocates.
struct ExactQuery {
    glm::dvec3 origin{0.0}, direction{0.0}, inverse{0.0};
    double best = 0.0;
    uint32_t mask = 0;
    bool isAnyHitEnough = false;
    bool isInsideHit = false;
    bool isDone = false;
    // Straight up or down: the ray is one point in x and z, which makes most tests one-dimensional.
    bool isVertical = false;
    ExactHit hit;

    ExactQuery(const glm::dvec3& o, const glm::dvec3& d, double length, uint32_t queryMask) {
        origin = o;
        direction = d;
        isVertical = d.x == 0.0 && d.z == 0.0;
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        if (isVertical)
            inverse = glm::dvec3(kInfinity, 1.0 / d.y, kInfinity);
        else
            for (int i = 0; i < 3; ++i)
                inverse[i] = d[i] == 0.0 ? kInfinity : 1.0 / d[i];
        best = length;
        mask = queryMask;
    }

    void Record(const Collider& c, double t, const glm::dvec3& worldNormal) {
        if (hit.collider && t >= hit.t) return;
        hit.collider = &c;
        hit.t = t;
        hit.normal = worldNormal;
        best = t;
        if (isAnyHitEnough) isDone = true;
    }

    // The cheap part, kept inline in the walks: most candidates fail on their bounds.
    [[gnu::always_inline]] void Test(const Collider& c) {
        if ((c.group & mask) == 0) return;
        double t0 = 0.0, t1 = best;
        if (isVertical) {
            if (origin.x < c.boundsMin.x || origin.x > c.boundsMax.x || origin.z < c.boundsMin.z ||
                origin.z > c.boundsMax.z)
                return;
            const double y0 = origin.y, y1 = origin.y + direction.y * best;
            if (std::max(y0, y1) < c.boundsMin.y || std::min(y0, y1) > c.boundsMax.y) return;
            if (c.kind == ShapeKind::Mesh &&
                !ClipToBox(origin, direction, inverse, c.boundsMin, c.boundsMax, t0, t1))
                return;
        } else if (!ClipToBox(origin, direction, inverse, c.boundsMin, c.boundsMax, t0, t1)) {
            return;
        }
        Cast(c, t0, t1);
    }

    [[gnu::noinline]] void Cast(const Collider& c, double t0, double t1) {
        switch (c.kind) {
        case ShapeKind::Box:
        case ShapeKind::Sphere:
        case ShapeKind::Capsule:
            CastConvex(c);
            break;
        case ShapeKind::HeightField:
            CastField(c);
            break;
        case ShapeKind::Mesh:
            CastMesh(c, t0, t1);
            break;
        }
    }

    void CastConvex(const Collider& c) {
        const glm::dquat rotation(c.rotation);
        const glm::dquat toLocal = glm::conjugate(rotation);
        const glm::dvec3 a = toLocal * (origin - glm::dvec3(c.shapeOrigin));
        const glm::dvec3 b = toLocal * direction;
        double t = 0.0;
        glm::dvec3 n(0.0);
        bool isHit = false, isInside = false;
        switch (c.kind) {
        case ShapeKind::Box:
            isHit = RayBox(a, b, glm::dvec3(c.solidHalfExtents), best, t, n, isInside);
            break;
        case ShapeKind::Sphere:
            isHit = RaySphere(a, b, glm::dvec3(0.0), c.solidRadius, best, t, n, isInside);
            break;
        case ShapeKind::Capsule:
            isHit = RayCapsule(a, b, c.axis, c.solidHalfStraight, c.solidRadius, best, t, n, isInside);
            break;
        default:
            break;
        }
        if (isHit) Record(c, t, rotation * n);
        // The start is the closest point the solid has on the ray; it has no surface there to take a
        // normal from.
        else if (isInside && isInsideHit)
            Record(c, 0.0, -direction);
    }

    // Height fields are read directly: a vertical ray needs one cell, a slanted one walks the cells under
    // it in ray order, and the first cell with a hit has the closest one. Both follow the two triangles
    // Bullet splits a cell into (corner (x+1, z) to (x, z+1)). Unlike Bullet this keeps the far edge of the
    // field, so a ray on a seam between two tiles hits both.
    void CastField(const Collider& c) {
        const glm::dquat rotation(c.rotation);
        glm::dvec3 a = origin - glm::dvec3(c.position), b = direction;
        if (!c.isUnrotated) {
            const glm::dquat toLocal = glm::conjugate(rotation);
            a = toLocal * a;
            b = toLocal * b;
        }
        // Back to the world: the field's normals, turned as the field is.
        auto toWorld = [&](const glm::dvec3& n) { return c.isUnrotated ? n : rotation * n; };
        const glm::dvec3 s(c.shapeScale);
        const double cellX = c.spacing.x * s.x, cellZ = c.spacing.y * s.z;
        const double inverseX = c.fieldInverseX, inverseZ = c.fieldInverseZ;
        const int lastX = c.countX - 1, lastZ = c.countZ - 1;
        auto height = [&](int x, int z) { return s.y * static_cast<double>(c.heights[x + z * c.countX]); };

        if (std::abs(b.x) <= 1e-9 && std::abs(b.z) <= 1e-9) {
            const double u = a.x * inverseX, v = a.z * inverseZ;
            constexpr double kEdge = 1e-7;
            if (u < -kEdge || v < -kEdge || u > lastX + kEdge || v > lastZ + kEdge) return;
            const int i = std::clamp(static_cast<int>(FloorToInt(u)), 0, lastX - 1);
            const int j = std::clamp(static_cast<int>(FloorToInt(v)), 0, lastZ - 1);
            const double fu = u - i, fv = v - j;
            const double h00 = height(i, j), h10 = height(i + 1, j), h01 = height(i, j + 1),
                         h11 = height(i + 1, j + 1);
            double y, slopeX, slopeZ;
            if (fu + fv <= 1.0) {
                slopeX = (h10 - h00) * inverseX;
                slopeZ = (h01 - h00) * inverseZ;
                y = h00 + (h10 - h00) * fu + (h01 - h00) * fv;
            } else {
                slopeX = (h11 - h01) * inverseX;
                slopeZ = (h11 - h10) * inverseZ;
                y = h11 + (h01 - h11) * (1.0 - fu) + (h10 - h11) * (1.0 - fv);
            }
            // b.y is 1 or -1 to within 1e-18 here.
            const double t = (y - a.y) * b.y;
            if (!(t >= 0.0 && t <= best)) return;
            // Left at any length and either way round: the query's answer is made unit and facing the ray.
            Record(c, t, toWorld(glm::dvec3(-slopeX, 1.0, -slopeZ)));
            return;
        }

        // The ray in cell units, clipped to the field's extent and height range.
        const glm::dvec3 ga(a.x * inverseX, a.y, a.z * inverseZ), gb(b.x * inverseX, b.y, b.z * inverseZ);
        // Components this small cannot move the ray across a cell; treating them as zero keeps the walk
        // free of infinities.
        auto inverseOf = [](double v) {
            return std::abs(v) < 1e-300 ? std::numeric_limits<double>::infinity() : 1.0 / v;
        };
        const glm::dvec3 gInverse(inverseOf(gb.x), inverseOf(gb.y), inverseOf(gb.z));
        const bool isAlongU = std::isfinite(gInverse.x), isAlongV = std::isfinite(gInverse.z);
        const double yLo = s.y * static_cast<double>(c.minHeight),
                     yHi = s.y * static_cast<double>(c.maxHeight);
        constexpr double kSlack = 1e-7;
        double t0 = 0.0, t1 = best;
        if (!ClipToBox(ga, gb, gInverse, glm::dvec3(-kSlack, yLo - kSlack, -kSlack),
                       glm::dvec3(lastX + kSlack, yHi + kSlack, lastZ + kSlack), t0, t1))
            return;

        int i = std::clamp(static_cast<int>(FloorToInt(ga.x + gb.x * t0)), 0, lastX - 1);
        int j = std::clamp(static_cast<int>(FloorToInt(ga.z + gb.z * t0)), 0, lastZ - 1);
        const int stepI = gb.x > 0.0 ? 1 : -1, stepJ = gb.z > 0.0 ? 1 : -1;
        const double inf = std::numeric_limits<double>::infinity();
        double nextU = isAlongU ? ((gb.x > 0.0 ? i + 1 : i) - ga.x) * gInverse.x : inf;
        double nextV = isAlongV ? ((gb.z > 0.0 ? j + 1 : j) - ga.z) * gInverse.z : inf;
        const double deltaU = isAlongU ? std::abs(gInverse.x) : inf,
                     deltaV = isAlongV ? std::abs(gInverse.z) : inf;
        double enter = t0;
        for (;;) {
            const double exit = std::min({nextU, nextV, t1});
            const double yEnter = a.y + b.y * enter, yExit = a.y + b.y * exit;
            const double h00 = height(i, j), h10 = height(i + 1, j), h01 = height(i, j + 1),
                         h11 = height(i + 1, j + 1);
            const double cellLo = std::min({h00, h10, h01, h11}) - kSlack;
            const double cellHi = std::max({h00, h10, h01, h11}) + kSlack;
            if (std::min(yEnter, yExit) <= cellHi && std::max(yEnter, yExit) >= cellLo) {
                const glm::dvec3 p00(i * cellX, h00, j * cellZ), p10((i + 1) * cellX, h10, j * cellZ);
                const glm::dvec3 p01(i * cellX, h01, (j + 1) * cellZ),
                    p11((i + 1) * cellX, h11, (j + 1) * cellZ);
                double t;
                glm::dvec3 n;
                if (RayTriangle(a, b, p00, p10, p01, best, t, n)) Record(c, t, toWorld(n));
                if (RayTriangle(a, b, p10, p11, p01, best, t, n)) Record(c, t, toWorld(n));
                if (isDone) return;
                t1 = std::min(t1, best);
            }
            if (exit >= t1) return;
            if (nextU < nextV) {
                i += stepI;
                enter = nextU;
                nextU += deltaU;
            } else {
                j += stepJ;
                enter = nextV;
                nextV += deltaV;
            }
            if (i < 0 || i >= lastX || j < 0 || j >= lastZ) return;
        }
    }

    // Bullet tests the mesh on a float segment that starts and ends a margin outside its bounds; its
    // fraction along that segment is turned back into the ray's own distance.
    void CastMesh(const Collider& c, double t0, double t1) {
        const double lo = std::max(0.0, t0 - kBoundsMargin), hi = std::min(best, t1 + kBoundsMargin);
        const glm::dvec3 p0 = origin + direction * lo, p1 = origin + direction * hi;
        const btVector3 from = ToBt(p0), to = ToBt(p1);
        if ((to - from).length2() <= btScalar(1e-24)) return;
        btTransform fromTransform, toTransform;
        fromTransform.setIdentity();
        fromTransform.setOrigin(from);
        toTransform.setIdentity();
        toTransform.setOrigin(to);
        BulletResult result;
        SetFilter(result, mask);
        btCollisionWorld::rayTestSingle(fromTransform, toTransform, const_cast<btCollisionObject*>(&c.object),
                                        c.object.getCollisionShape(), c.object.getWorldTransform(), result);
        if (!result.hasHit()) return;
        const glm::dvec3 start = ToDouble(from);
        const glm::dvec3 point = start + (ToDouble(to) - start) * result.fraction;
        const double t = std::max(0.0, glm::dot(point - origin, direction));
        if (t <= best) Record(c, t, result.normal);
    }
};

struct Segment {
    glm::dvec3 origin{0.0};
    glm::dvec3 direction{0.0};
    double length = 0.0;
    btVector3 from, to;
};

// Normalises the ray in double; false when it cannot hit anything at all.
[[gnu::always_inline]] inline bool NormaliseRay(glm::vec3 origin, glm::vec3 direction, float maxLength,
                                                Segment& seg) {
    if (!(maxLength > 0.f) || !IsFinite(origin) || !IsFinite(direction)) return false;
    const glm::dvec3 d(direction);
    const double dLength2 = glm::dot(d, d);
    seg.origin = glm::dvec3(origin);
    // Most directions come in at unit length already.
    if (dLength2 == 1.0) {
        seg.direction = d;
    } else {
        const double dLength = std::sqrt(dLength2);
        if (!(dLength >= kMinDirection)) return false;
        seg.direction = d / dLength;
    }
    seg.length = static_cast<double>(maxLength);
    return true;
}

// Clips the ray to the world's bounds plus a margin, so that a ray from far away or of unlimited length is
// cast over a short float segment. False when nothing can be hit.
bool ClipRay(const btVector3& lo, const btVector3& hi, glm::vec3 origin, glm::vec3 direction, float maxLength,
             Segment& seg) {
    if (!NormaliseRay(origin, direction, maxLength, seg)) return false;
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
    seg.from = ToBt(from);
    seg.to = ToBt(to);
    // Bullet normalises the segment; one that rounds to a point cannot be cast.
    return (seg.to - seg.from).length2() > btScalar(1e-24);
}

// Finds colliders by id without the division a standard hash map spends on every lookup: open addressing
// on the id itself, which is handed out in sequence and so spreads evenly. At most half full.
class IdTable {
public:
    IdTable() : slots(64, nullptr), mask(63) {}

    Collider* Find(uint32_t id) const {
        if (id == 0) return nullptr;
        for (uint32_t i = id & mask;; i = (i + 1) & mask) {
            Collider* c = slots[i];
            if (!c || c->id == id) return c;
        }
    }

    void Insert(Collider* c) {
        if ((count + 1) * 2 > slots.size()) Resize(slots.size() * 2);
        Place(c);
        ++count;
    }

    void Erase(uint32_t id) {
        uint32_t i = id & mask;
        while (slots[i] && slots[i]->id != id)
            i = (i + 1) & mask;
        if (!slots[i]) return;
        slots[i] = nullptr;
        --count;
        // Shift later members of the probe run back, so that no lookup stops at the gap.
        for (uint32_t j = (i + 1) & mask; slots[j]; j = (j + 1) & mask) {
            const uint32_t home = slots[j]->id & mask;
            const bool isReachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (isReachable) continue;
            slots[i] = slots[j];
            slots[j] = nullptr;
            i = j;
        }
    }

private:
    void Place(Collider* c) {
        uint32_t i = c->id & mask;
        while (slots[i])
            i = (i + 1) & mask;
        slots[i] = c;
    }

    void Resize(size_t size) {
        std::vector<Collider*> old(size, nullptr);
        old.swap(slots);
        mask = static_cast<uint32_t>(size - 1);
        for (Collider* c : old)
            if (c) Place(c);
    }

    std::vector<Collider*> slots;
    uint32_t mask;
    size_t count = 0;
};

// Which layers hittable colliders are on, so that a query whose mask sees none of them skips the lot.
struct LayerCount {
    std::array<int, 32> perLayer{};
    uint32_t layers = 0;

    void Count(uint32_t group, int delta) {
        if (group == 0) return;
        const int layer = std::countr_zero(group);
        perLayer[layer] += delta;
        layers = perLayer[layer] > 0 ? layers | group : layers & ~group;
    }
};

// One of Bullet's two broadphase trees, used when Bullet answers whole queries.
struct Tree {
    // Only rays are ever asked for, never pairs: a null pair cache and deferred collision keep moves from
    // looking for overlaps at all.
    btNullPairCache pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    LayerCount layers;
    int count = 0;

    Tree() { broadphase.m_deferedcollide = true; }
};

// One level of the grid. Its reach and bounds only grow while it holds colliders: they are what a query
// must search around, and being generous there costs a few empty cells at most.
struct GridLevel {
    double cellSize = 0.0;
    double inverseCell = 0.0;
    int count = 0;
    LayerCount layers;
    // How far, in x or z, the bounds of a member reach out of its own cell at most, per layer: a query
    // searches only as far as the layers it sees need.
    std::array<double, 32> reach{};
    glm::dvec3 lo{0.0}, hi{0.0};

    void Grow(const Collider& c, double memberReach) {
        if (count == 0) {
            reach.fill(0.0);
            lo = c.boundsMin;
            hi = c.boundsMax;
        } else {
            lo = glm::min(lo, c.boundsMin);
            hi = glm::max(hi, c.boundsMax);
        }
        reach[c.layer] = std::max(reach[c.layer], memberReach);
    }

    double ReachFor(uint32_t mask) const {
        double most = 0.0;
        for (uint32_t bits = mask & layers.layers; bits != 0; bits &= bits - 1)
            most = std::max(most, reach[std::countr_zero(bits)]);
        return most;
    }
};

} // namespace

struct CollisionWorld::Impl {
    std::unordered_map<uint32_t, std::unique_ptr<Collider>> colliders;
    IdTable byId;
    uint32_t nextId = 1;

    // The exact path's broadphase: a grid of levels, hashed into one table of bucket lists, and the
    // colliders no level takes. Only hittable colliders are in it.
    std::array<GridLevel, kGridLevels> levels;
    std::vector<Collider*> buckets;
    uint32_t bucketMask = 0;
    Collider* oversize = nullptr;
    LayerCount oversizeLayers;

    // Bullet's broadphase, for queries Bullet answers alone. Terrain and meshes are few, large and still;
    // boxes, spheres and capsules are many, small and on the move, so they live in separate trees.
    Tree fixedTree;
    Tree moverTree;
    // Colliders whose Bullet copy lags behind; room for every collider is reserved as they are made.
    std::vector<uint32_t> bulletStale;

    Impl() {
        for (int k = 0; k < kGridLevels; ++k) {
            levels[k].cellSize = kFinestCell * std::pow(kLevelRatio, k);
            levels[k].inverseCell = 1.0 / levels[k].cellSize;
        }
        Rehash(1024);
    }

    ~Impl() {
        for (auto& [id, c] : colliders)
            TreeOf(*c).broadphase.destroyProxy(c->object.getBroadphaseHandle(), nullptr);
    }

    Tree& TreeOf(const Collider& c) { return IsConvex(c.kind) ? moverTree : fixedTree; }

    Collider* Find(uint32_t id) const { return byId.Find(id); }

    uint32_t NewId() {
        while (nextId == 0 || byId.Find(nextId))
            ++nextId;
        return nextId++;
    }

    Collider& Add(std::unique_ptr<Collider> owned) {
        Collider& c = *owned;
        c.id = NewId();
        c.object.setCollisionShape(c.shape.get());
        c.object.setUserPointer(&c);
        // Bullet gets the pose right here, so it is not queued for later.
        c.isBulletStale = true;
        PlaceShape(c);
        SetBulletTransform(c);
        c.isBulletStale = false;
        Tree& tree = TreeOf(c);
        BulletBounds(c, c.slackMin, c.slackMax);
        c.object.setBroadphaseHandle(tree.broadphase.createProxy(
            c.slackMin, c.slackMax, c.shape->getShapeType(), &c.object, 0, -1, nullptr));
        ++tree.count;
        colliders.emplace(c.id, std::move(owned));
        byId.Insert(&c);
        bulletStale.reserve(colliders.size());
        if (colliders.size() * 4 > buckets.size()) Rehash(buckets.size() * 2);
        UpdateFilter(c);
        return c;
    }

    void Remove(Collider& c) {
        GridRemove(c);
        Tree& tree = TreeOf(c);
        tree.layers.Count(c.group, -1);
        --tree.count;
        tree.broadphase.destroyProxy(c.object.getBroadphaseHandle(), nullptr);
    }

    // The scale that goes into the shape itself; height fields ignore its sign.
    static glm::vec3 ShapeScaleOf(const Collider& c, glm::vec3 scale) {
        return c.kind == ShapeKind::HeightField ? glm::abs(scale) : scale;
    }

    // Puts the shape at its pose and works out its world bounds. Bullet's copy of a solid's pose is only
    // brought up to date when a query that Bullet answers alone needs it; meshes keep theirs current,
    // since Bullet tests them on the exact path too.
    void PlaceShape(Collider& c) {
        c.shapeOrigin = c.position + c.rotation * (c.shapeScale * (c.center + c.fieldOffset));
        if (IsConvex(c.kind)) {
            MarkBulletStale(c);
        } else {
            SetBulletTransform(c);
        }
        ComputeBounds(c);
    }

    static void SetBulletTransform(Collider& c) {
        c.object.setWorldTransform(btTransform(
            btQuaternion(c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w), ToBt(c.shapeOrigin)));
    }

    // Never allocates: there is room for every collider, and ids of colliders since destroyed or synced
    // are dropped once the room is used up.
    void MarkBulletStale(Collider& c) {
        if (c.isBulletStale) return;
        c.isBulletStale = true;
        if (bulletStale.size() == bulletStale.capacity())
            std::erase_if(bulletStale, [this](uint32_t id) {
                const Collider* stale = Find(id);
                return !stale || !stale->isBulletStale;
            });
        bulletStale.push_back(c.id);
    }

    static void ComputeBounds(Collider& c) {
        glm::dvec3 extent(0.0);
        switch (c.kind) {
        case ShapeKind::Sphere:
            extent = glm::dvec3(c.solidRadius);
            break;
        case ShapeKind::Capsule:
            // Round about its axis: the radius every way, plus the turned axis times the straight part.
            extent = glm::dvec3(c.solidRadius) +
                     glm::abs(TurnedAxis(c.rotation, c.axis)) * static_cast<double>(c.solidHalfStraight);
            break;
        case ShapeKind::Box:
        case ShapeKind::HeightField: {
            const glm::dvec3 half =
                c.kind == ShapeKind::Box
                    ? glm::dvec3(c.solidHalfExtents)
                    : glm::dvec3(0.5 * c.spacing.x * (c.countX - 1), 0.5 * (c.maxHeight - c.minHeight),
                                 0.5 * c.spacing.y * (c.countZ - 1)) *
                          glm::abs(glm::dvec3(c.shapeScale));
            for (int axis = 0; axis < 3; ++axis)
                extent += glm::abs(TurnedAxis(c.rotation, axis)) * half[axis];
            break;
        }
        case ShapeKind::Mesh: {
            btVector3 lo, hi;
            c.shape->getAabb(c.object.getWorldTransform(), lo, hi);
            c.boundsMin = ToDouble(lo) - double{kBoundsPad};
            c.boundsMax = ToDouble(hi) + double{kBoundsPad};
            return;
        }
        }
        extent += double{kBoundsPad};
        const glm::dvec3 centre(c.shapeOrigin);
        c.boundsMin = centre - extent;
        c.boundsMax = centre + extent;
    }

    static void BulletBounds(const Collider& c, btVector3& lo, btVector3& hi) {
        c.shape->getAabb(c.object.getWorldTransform(), lo, hi);
        const btVector3 pad(kBoundsPad, kBoundsPad, kBoundsPad);
        lo -= pad;
        hi += pad;
    }

    // Keeps Bullet's broadphase bounds around the shape: exact for a shape that was rebuilt or does not
    // move (slack 0), loose for one that moves.
    void UpdateBulletBounds(Collider& c, float slack) {
        btVector3 lo, hi;
        BulletBounds(c, lo, hi);
        const bool isInside = slack > 0.f && lo.x() >= c.slackMin.x() && lo.y() >= c.slackMin.y() &&
                              lo.z() >= c.slackMin.z() && hi.x() <= c.slackMax.x() &&
                              hi.y() <= c.slackMax.y() && hi.z() <= c.slackMax.z();
        if (isInside) return;
        const btVector3 pad(slack, slack, slack);
        c.slackMin = lo - pad;
        c.slackMax = hi + pad;
        TreeOf(c).broadphase.setAabb(c.object.getBroadphaseHandle(), c.slackMin, c.slackMax, nullptr);
    }

    void SyncBullet() {
        for (uint32_t id : bulletStale) {
            Collider* c = Find(id);
            if (!c || !c->isBulletStale) continue;
            c->isBulletStale = false;
            SetBulletTransform(*c);
            UpdateBulletBounds(*c, kMoverSlack);
        }
        bulletStale.clear();
    }

    // Hiding a collider from every query by its group is far cheaper than taking it out of Bullet's tree.
    void UpdateFilter(Collider& c) {
        const uint32_t group = c.IsHittable() ? uint32_t{1} << c.layer : 0u;
        if (group == c.group) return;
        GridRemove(c);
        Tree& tree = TreeOf(c);
        tree.layers.Count(c.group, -1);
        tree.layers.Count(group, +1);
        c.group = group;
        c.object.getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(group);
        if (group != 0) GridInsert(c);
    }

    // ---- grid

    static uint32_t CellHash(int level, int32_t x, int32_t z) {
        uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(z) * 0x85EBCA77u ^
                     static_cast<uint32_t>(level) * 0xC2B2AE3Du;
        return h ^ (h >> 15);
    }

    void Rehash(size_t size) {
        buckets.assign(size, nullptr);
        bucketMask = static_cast<uint32_t>(size - 1);
        for (auto& [id, c] : colliders) {
            if (c->gridLevel == kNotInGrid || c->gridLevel == kOversizeLevel) continue;
            c->bucket = CellHash(c->gridLevel, c->cellX, c->cellZ) & bucketMask;
            Link(buckets[c->bucket], *c);
        }
    }

    static void Link(Collider*& head, Collider& c) {
        c.gridPrev = nullptr;
        c.gridNext = head;
        if (head) head->gridPrev = &c;
        head = &c;
    }

    static void Unlink(Collider*& head, Collider& c) {
        if (c.gridPrev)
            c.gridPrev->gridNext = c.gridNext;
        else
            head = c.gridNext;
        if (c.gridNext) c.gridNext->gridPrev = c.gridPrev;
        c.gridPrev = c.gridNext = nullptr;
    }

    // The level and cell for the collider's bounds, and how far its bounds reach out of that cell. A
    // level takes shapes up to one cell wide (the padding aside), so that they reach at most about half a
    // cell into the next.
    void Place(const Collider& c, int& level, int32_t& x, int32_t& z, double& reach) const {
        const glm::dvec3 centre = 0.5 * (c.boundsMin + c.boundsMax);
        const double width =
            std::max(c.boundsMax.x - c.boundsMin.x, c.boundsMax.z - c.boundsMin.z) - 2.0 * kBoundsPad;
        for (level = 0; level < kGridLevels; ++level) {
            const GridLevel& lv = levels[level];
            if (width > lv.cellSize) continue;
            const double u = centre.x * lv.inverseCell, v = centre.z * lv.inverseCell;
            if (!(std::abs(u) < kMaxCellIndex && std::abs(v) < kMaxCellIndex)) break;
            x = static_cast<int32_t>(FloorToInt(u));
            z = static_cast<int32_t>(FloorToInt(v));
            const double x0 = x * lv.cellSize, z0 = z * lv.cellSize;
            reach = std::max(std::max(x0 - c.boundsMin.x, c.boundsMax.x - (x0 + lv.cellSize)),
                             std::max(z0 - c.boundsMin.z, c.boundsMax.z - (z0 + lv.cellSize)));
            reach = std::max(reach, 0.0);
            return;
        }
        level = kOversizeLevel;
    }

    void GridInsert(Collider& c) {
        int level;
        int32_t x = 0, z = 0;
        double reach = 0.0;
        Place(c, level, x, z, reach);
        c.gridLevel = level;
        if (level == kOversizeLevel) {
            Link(oversize, c);
            oversizeLayers.Count(c.group, +1);
            return;
        }
        c.cellX = x;
        c.cellZ = z;
        c.bucket = CellHash(level, x, z) & bucketMask;
        Link(buckets[c.bucket], c);
        GridLevel& lv = levels[level];
        lv.Grow(c, reach);
        ++lv.count;
        lv.layers.Count(c.group, +1);
    }

    void GridRemove(Collider& c) {
        if (c.gridLevel == kNotInGrid) return;
        if (c.gridLevel == kOversizeLevel) {
            Unlink(oversize, c);
            oversizeLayers.Count(c.group, -1);
        } else {
            Unlink(buckets[c.bucket], c);
            GridLevel& lv = levels[c.gridLevel];
            --lv.count;
            lv.layers.Count(c.group, -1);
        }
        c.gridLevel = kNotInGrid;
    }

    // After a move: most moves stay in their cell, which only touches the level's reach and bounds.
    void GridMove(Collider& c) {
        if (c.gridLevel == kNotInGrid) return;
        int level;
        int32_t x = 0, z = 0;
        double reach = 0.0;
        Place(c, level, x, z, reach);
        if (level == c.gridLevel && level != kOversizeLevel && x == c.cellX && z == c.cellZ) {
            levels[level].Grow(c, reach);
            return;
        }
        GridRemove(c);
        GridInsert(c);
    }

    void VisitCell(int level, int32_t x, int32_t z, ExactQuery& query) const {
        for (const Collider* c = buckets[CellHash(level, x, z) & bucketMask]; c; c = c->gridNext) {
            if (c->gridLevel != level || c->cellX != x || c->cellZ != z) continue;
            query.Test(*c);
            if (query.isDone) return;
        }
    }

    // Walks the cells of one level that can hold a collider the ray meets, in rows across the ray's main
    // direction in x and z, in ray order, until the rows lie beyond the closest hit so far. A collider in
    // cell (x, z) lies within the cell grown by the level's reach, so each row takes the part of the ray
    // within its grown band, and within the row, the cells whose grown extent that part crosses.
    void WalkLevel(int level, ExactQuery& query) const {
        const GridLevel& lv = levels[level];
        const glm::dvec3& o = query.origin;
        const glm::dvec3& d = query.direction;
        const double m = lv.ReachFor(query.mask) + 1e-9 * lv.cellSize;
        double t0 = 0.0, t1 = query.best;
        if (query.isVertical) {
            if (o.x < lv.lo.x - m || o.x > lv.hi.x + m || o.z < lv.lo.z - m || o.z > lv.hi.z + m) return;
        } else if (!ClipToBox(o, d, query.inverse, lv.lo, lv.hi, t0, t1)) {
            return;
        }
        // A short ray, or one straight up or down, covers few cells: all the cells of its box in x and z.
        // (An unlimited vertical ray keeps its end at infinity; it stays on its point all the same.)
        const double x0 = o.x + d.x * t0, z0 = o.z + d.z * t0;
        const double x1 = query.isVertical ? x0 : o.x + d.x * t1, z1 = query.isVertical ? z0 : o.z + d.z * t1;
        const double width = std::abs(x1 - x0) + 2.0 * m, depth = std::abs(z1 - z0) + 2.0 * m;
        if (width <= 3.0 * lv.cellSize && depth <= 3.0 * lv.cellSize) {
            const double inverse = lv.inverseCell;
            const auto cx0 = static_cast<int32_t>(FloorToInt((std::min(x0, x1) - m) * inverse));
            const auto cx1 = static_cast<int32_t>(FloorToInt((std::max(x0, x1) + m) * inverse));
            const auto cz0 = static_cast<int32_t>(FloorToInt((std::min(z0, z1) - m) * inverse));
            const auto cz1 = static_cast<int32_t>(FloorToInt((std::max(z0, z1) + m) * inverse));
            for (int32_t z = cz0; z <= cz1; ++z)
                for (int32_t x = cx0; x <= cx1; ++x) {
                    VisitCell(level, x, z, query);
                    if (query.isDone) return;
                }
            return;
        }

        const int major = std::abs(d.x) > std::abs(d.z) ? 0 : 2, minor = 2 - major;
        const double size = lv.cellSize, inverse = lv.inverseCell;
        const double pa = o[major] + d[major] * t0, pb = o[major] + d[major] * t1;
        const int64_t first = FloorToInt((std::min(pa, pb) - m) * inverse);
        const int64_t last = FloorToInt((std::max(pa, pb) + m) * inverse);
        const bool isForward = d[major] >= 0.0;
        const int64_t rows = last - first + 1;
        // A few colliders spread far apart would have the walk visit many empty cells; past a point,
        // testing the level's members one by one is cheaper.
        const double slope = std::abs(d[minor]) / std::max(std::abs(d[major]), 1e-300);
        const double cellsPerRow = std::min(1.0 + (slope * size + 2.0 * m) * inverse, 1e18);
        if (static_cast<double>(rows) * cellsPerRow > 8.0 * lv.count + 64.0) {
            for (const auto& [id, c] : colliders) {
                if (c->gridLevel != level) continue;
                query.Test(*c);
                if (query.isDone) return;
            }
            return;
        }
        for (int64_t k = 0; k < rows; ++k) {
            const int64_t row = isForward ? first + k : last - k;
            double ta = t0, tb = std::min(t1, query.best);
            if (d[major] != 0.0) {
                double u = (static_cast<double>(row) * size - m - o[major]) * query.inverse[major];
                double v = (static_cast<double>(row + 1) * size + m - o[major]) * query.inverse[major];
                if (u > v) std::swap(u, v);
                if (u > query.best) return;
                ta = std::max(ta, u);
                tb = std::min(tb, v);
            }
            if (ta > tb) continue;
            const double qa = o[minor] + d[minor] * ta, qb = o[minor] + d[minor] * tb;
            const int64_t c0 = FloorToInt((std::min(qa, qb) - m) * inverse);
            const int64_t c1 = FloorToInt((std::max(qa, qb) + m) * inverse);
            for (int64_t col = c0; col <= c1; ++col) {
                const auto r32 = static_cast<int32_t>(row), c32 = static_cast<int32_t>(col);
                if (major == 0)
                    VisitCell(level, r32, c32, query);
                else
                    VisitCell(level, c32, r32, query);
                if (query.isDone) return;
            }
        }
    }

    void CastExact(ExactQuery& query) const {
        for (int level = 0; level < kGridLevels && !query.isDone; ++level)
            if ((levels[level].layers.layers & query.mask) != 0) WalkLevel(level, query);
        if (query.isDone || (oversizeLayers.layers & query.mask) == 0) return;
        for (const Collider* c = oversize; c && !query.isDone; c = c->gridNext)
            query.Test(*c);
    }

    // ---- Bullet's broadphase

    // The union of the bounds of Bullet's trees a mask can see; false when it sees none.
    bool QueryBounds(uint32_t mask, btVector3& lo, btVector3& hi) {
        bool isAny = false;
        for (Tree* tree : {&fixedTree, &moverTree}) {
            if (tree->count == 0 || (tree->layers.layers & mask) == 0) continue;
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

    void CastBullet(const Segment& seg, uint32_t mask, BulletQuery& query) {
        for (Tree* tree : {&fixedTree, &moverTree}) {
            if (tree->count == 0 || (tree->layers.layers & mask) == 0) continue;
            tree->broadphase.rayTest(seg.from, seg.to, query);
            if (query.result.m_closestHitFraction == btScalar(0)) return;
        }
    }

    // A whole query answered by Bullet. Fills the hit's collider, point (double) and world normal.
    bool RaycastBullet(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                       bool isAnyHitEnough, const Collider*& hitCollider, glm::dvec3& point, double& distance,
                       glm::dvec3& normal, glm::dvec3& rayDirection) {
        SyncBullet();
        Segment seg;
        btVector3 lo, hi;
        if (!QueryBounds(mask, lo, hi) || !ClipRay(lo, hi, origin, direction, maxLength, seg)) return false;
        BulletQuery query(seg.from, seg.to, mask);
        query.result.isAnyHitEnough = isAnyHitEnough;
        CastBullet(seg, mask, query);
        const BulletResult& r = query.result;
        if (!r.hasHit()) return false;
        hitCollider = static_cast<const Collider*>(r.m_collisionObject->getUserPointer());
        // The point on the cast segment, in double; its distance is measured from the caller's origin.
        point = query.from + query.delta * r.fraction;
        distance = std::clamp(glm::dot(point - seg.origin, seg.direction), 0.0, seg.length);
        normal = r.normal;
        rayDirection = seg.direction;
        return true;
    }

    static void SetFieldCells(Collider& c) {
        c.fieldInverseX = 1.0 / (static_cast<double>(c.spacing.x) * c.shapeScale.x);
        c.fieldInverseZ = 1.0 / (static_cast<double>(c.spacing.y) * c.shapeScale.z);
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
            SetFieldCells(c);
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
    impl->PlaceShape(*c);
    impl->UpdateBulletBounds(*c, 0.f);
    impl->GridMove(*c);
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
    c->minHeight = minHeight;
    c->maxHeight = maxHeight;
    Impl::SetFieldCells(*c);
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
    impl->Remove(*it->second);
    impl->byId.Erase(id);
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
        // No query may ever see a non-finite pose, so an unusable one keeps the last good one.
        c->position = position;
        c->rotation = rotation * (1.f / rotationLength);
        c->isUnrotated = c->rotation == glm::quat(1.f, 0.f, 0.f, 0.f);
        const glm::vec3 shapeScale = Impl::ShapeScaleOf(*c, scale);
        if (shapeScale != c->shapeScale) {
            // A rebuilt shape gets exact broadphase bounds in Bullet's tree at once.
            impl->ApplyScale(*c, shapeScale);
            impl->PlaceShape(*c);
            c->isBulletStale = false;
            Impl::SetBulletTransform(*c);
            impl->UpdateBulletBounds(*c, 0.f);
        } else {
            impl->PlaceShape(*c);
            if (!IsConvex(c->kind)) impl->UpdateBulletBounds(*c, 0.f);
        }
        impl->GridMove(*c);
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

RayHit CollisionWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                               InsideStart insideStart) const {
    RayHit hit;
    const Collider* c = nullptr;
    glm::dvec3 point(0.0), normal(0.0), rayDirection(0.0);
    double distance = 0.0;
    if (isBulletNarrowphaseOnly) {
        if (!impl->RaycastBullet(origin, direction, maxLength, mask, false, c, point, distance, normal,
                                 rayDirection))
            return hit;
    } else {
        Segment seg;
        if (!NormaliseRay(origin, direction, maxLength, seg)) return hit;
        ExactQuery query(seg.origin, seg.direction, seg.length, mask);
        query.isInsideHit = insideStart == InsideStart::Hit;
        impl->CastExact(query);
        if (!query.hit.collider) return hit;
        c = query.hit.collider;
        distance = query.hit.t;
        normal = query.hit.normal;
        rayDirection = seg.direction;
        point = seg.origin + seg.direction * distance;
    }

    if (c->kind == ShapeKind::Mesh) {
        // Bullet hits the unscaled mesh and turns its normal without the scale; normals take the inverse.
        const glm::dquat rotation(c->rotation);
        normal = rotation * ((glm::conjugate(rotation) * normal) / glm::dvec3(c->shapeScale));
    }
    const double normalLength = glm::length(normal);
    normal = normalLength > 0.0 ? normal / normalLength : -rayDirection;
    if (glm::dot(normal, rayDirection) > 0.0) normal = -normal;

    hit.point = glm::vec3(point);
    hit.normal = glm::vec3(normal);
    hit.distance = static_cast<float>(distance);
    hit.collider = c->id;
    hit.user = c->user;
    return hit;
}

bool CollisionWorld::RayAny(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask,
                            InsideStart insideStart) const {
    if (isBulletNarrowphaseOnly) {
        const Collider* c = nullptr;
        double distance = 0.0;
        glm::dvec3 point(0.0), normal(0.0), rayDirection(0.0);
        return impl->RaycastBullet(origin, direction, length, mask, true, c, point, distance, normal,
                                   rayDirection);
    }
    Segment seg;
    if (!NormaliseRay(origin, direction, length, seg)) return false;
    ExactQuery query(seg.origin, seg.direction, seg.length, mask);
    query.isAnyHitEnough = true;
    query.isInsideHit = insideStart == InsideStart::Hit;
    impl->CastExact(query);
    return query.hit.collider != nullptr;
}

} // namespace engine
