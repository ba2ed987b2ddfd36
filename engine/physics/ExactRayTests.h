#pragma once

// The exact path of a ray query: boxes, spheres, capsules and height fields solved in double in their
// own frame, meshes handed to Bullet's test on a short segment. Internal to the collision world.

#include "engine/physics/CollisionShape.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine::collision {

// --- Exact ray tests in a solid's own frame. The ray is a + t b with t in [0, tMax]; a start inside the
// solid is no hit (isInside tells it apart from a plain miss), which is what rays fired from within their
// own unit rely on.

inline bool RaySphere(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& centre, double r,
                      double tMax, double& t, glm::dvec3& normal, bool& isInside) {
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

inline bool RayBox(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& h, double tMax, double& t,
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

inline bool RayCapsule(const glm::dvec3& a, const glm::dvec3& b, int axis, double halfStraight, double r,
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
inline bool RayTriangle(const glm::dvec3& a, const glm::dvec3& b, const glm::dvec3& p0, const glm::dvec3& p1,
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
// (infinite for a zero component). `mayHaveZero` false: the caller knows d has no zero component.
// `isYFirst`: the y slab is taken first, for boxes a ray mostly misses above or below. The order changes
// neither the answer nor t0 (the largest entry, a zero of it +0 as t0 starts); a zero t1 may come out
// with the other sign.
template <bool mayHaveZero = true, bool isYFirst = false>
[[gnu::always_inline]] inline bool ClipToBox(const glm::dvec3& o, const glm::dvec3& d,
                                             const glm::dvec3& inverse, const glm::dvec3& lo,
                                             const glm::dvec3& hi, double& t0, double& t1) {
    for (int k = 0; k < 3; ++k) {
        const int i = isYFirst && k < 2 ? 1 - k : k;
        if (mayHaveZero && d[i] == 0.0) {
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

// A mesh hit's normal in the world. Bullet hits the unscaled mesh and turns its normal without the scale;
// normals take the inverse: turned into the mesh's frame, divided by the scale, turned back.
// Unturned (w = 1, the rest zeros): each turn adds to every coordinate a sum of products of the zero
// parts, zeros themselves when the coordinates are finite, and adding a zero leaves a coordinate that is
// not itself zero as it was. So where every coordinate after the division is finite and not zero (then
// so was it before: a zero, an infinity or a not-a-number divided stays one, or becomes a not-a-number),
// the two turns change nothing; elsewhere (a zero's sign could change) they are made.
// The unturned case alone: false where the two turns must be made.
// `isByBits`: the same test on the coordinates' bits, fewer instructions for a caller that makes a mesh's
// answer alone; the compares keep the other callers' code as it was (there the bits cost more through the
// registers they take).
template <bool isByBits = false>
[[gnu::always_inline]] inline bool UnturnedMeshHitNormal(const glm::vec3& shapeScale, double nx, double ny,
                                                         double nz, glm::dvec3& normal) {
    normal = glm::dvec3(nx, ny, nz) / glm::dvec3(shapeScale);
    if constexpr (isByBits) {
        // Less one, the magnitude's bits of a double that is finite and not zero lie below those of the
        // largest double, and those of a zero wrap round to the top; magnitudes compare as their bits do.
        auto bitsLessOne = [](double v) { return (std::bit_cast<uint64_t>(v) & 0x7fffffffffffffffu) - 1u; };
        return std::max({bitsLessOne(normal.x), bitsLessOne(normal.y), bitsLessOne(normal.z)}) <
               std::bit_cast<uint64_t>(std::numeric_limits<double>::max());
    } else {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        const glm::dvec3 a = glm::abs(normal);
        return a.x > 0.0 && a.x < kInfinity && a.y > 0.0 && a.y < kInfinity && a.z > 0.0 && a.z < kInfinity;
    }
}

[[gnu::always_inline]] inline glm::dvec3 MeshHitNormal(const glm::quat& rotation, bool isUnrotated,
                                                       const glm::vec3& shapeScale, double nx, double ny,
                                                       double nz) {
    glm::dvec3 scaled;
    if (isUnrotated && UnturnedMeshHitNormal(shapeScale, nx, ny, nz, scaled)) return scaled;
    const glm::dvec3 n(nx, ny, nz);
    const glm::dquat turn(rotation);
    return turn * ((glm::conjugate(turn) * n) / glm::dvec3(shapeScale));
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

// The triangle test's flags on the exact path.
constexpr unsigned int kMeshRayFlags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

inline void SetFilter(BulletResult& result, uint32_t mask) {
    // The ray's own group must be all bits, or objects whose mask lacks bit 0 would hide from it.
    result.m_collisionFilterGroup = -1;
    result.m_collisionFilterMask = static_cast<int>(mask);
    result.m_flags = kMeshRayFlags;
}


// The slopes of a field cell's triangle at the current scale: the lower one (corners (x, z), (x+1, z),
// (x, z+1)) or the upper one (corners (x+1, z+1), (x, z+1), (x+1, z)). Its normal is (-slopeX, 1, -slopeZ).
[[gnu::always_inline]] inline void FieldSlopes(const Collider& c, const double* cell, bool isUpper, double& slopeX,
                                               double& slopeZ) {
    const double h00 = cell[0], h10 = cell[1], h01 = cell[2], h11 = cell[3];
    if (!isUpper) {
        slopeX = (h10 - h00) * c.fieldInverseX;
        slopeZ = (h01 - h00) * c.fieldInverseZ;
    } else {
        slopeX = (h11 - h01) * c.fieldInverseX;
        slopeZ = (h11 - h10) * c.fieldInverseZ;
    }
}

// SolveFieldStraight's solve in the cell found, at (fu, fv) within it: false when the ray misses it, else
// the distance and which triangle it meets.
[[gnu::always_inline]] inline bool SolveFieldCell(const double* cell, double fu, double fv, double ay, double by,
                                                  double best, double& t, bool& isUpper) {
    const double h00 = cell[0], h10 = cell[1], h01 = cell[2], h11 = cell[3];
    isUpper = !(fu + fv <= 1.0);
    const double y = !isUpper ? h00 + (h10 - h00) * fu + (h01 - h00) * fv
                              : h11 + (h01 - h11) * (1.0 - fu) + (h10 - h11) * (1.0 - fv);
    t = (y - ay) * by;
    return t >= 0.0 && t <= best;
}

// A ray straight up or down through a height field, in the field's frame: from (ax, ay, az) along y's
// sign `by` (1 or -1 to within 1e-18), within `best`. The one cell under it, split as Bullet splits it
// (corner (x+1, z) to (x, z+1)); false when it misses, else the distance, the kept normal of the triangle
// met (Collider::fieldTable) and its slopes.
[[gnu::always_inline]] inline bool SolveFieldStraight(const Collider& c, double ax, double ay, double az, double by,
                                                      double best, double& t, const unsigned char*& normal,
                                                      double& slopeX, double& slopeZ) {
    const int lastX = c.countX - 1, lastZ = c.countZ - 1;
    const double u = ax * c.fieldInverseX, v = az * c.fieldInverseZ;
    // (Written so that a NaN fails too; none gets here, the origin and the pose being finite.)
    if (!(u >= -kFieldEdge && v >= -kFieldEdge && u <= c.fieldEdgeU && v <= c.fieldEdgeV)) return false;
    // The cell, clamped to the field: u is at least -kFieldEdge, so truncation floors it (a u in (-1, 0)
    // truncates to the 0 that the floor's -1 clamps to).
    const int i = std::min(static_cast<int>(u), lastX - 1), j = std::min(static_cast<int>(v), lastZ - 1);
    const double* cell = c.FieldCell(i, j);
    bool isUpper;
    if (!SolveFieldCell(cell, u - i, v - j, ay, by, best, t, isUpper)) return false;
    normal = Collider::FieldNormal(cell, isUpper);
    FieldSlopes(c, cell, isUpper, slopeX, slopeZ);
    return true;
}

// A hit's normal as a query hands it out: made unit (a zero one becomes the ray's reverse), facing the ray.
[[gnu::always_inline]] inline void FaceTheRay(double& nx, double& ny, double& nz, double dx, double dy, double dz) {
    const double normalLength = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (normalLength > 0.0) {
        nx /= normalLength;
        ny /= normalLength;
        nz /= normalLength;
    } else {
        nx = -dx;
        ny = -dy;
        nz = -dz;
    }
    if (nx * dx + ny * dy + nz * dz > 0.0) {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
}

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
    // A slanted ray over a height field may be answered by the ranges kept around its cells
    // (IsFieldPassedBy); turned off, every such ray walks the field's cells, for the same answer. Kept to
    // compare, by the slanted rays' general way (CollisionWorld::isSlantedWalkShortcut off) alone, for the
    // query it makes. Not a member, so that no query spends a store on it.
    static inline bool isFieldPassOff = false;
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

    // Straight up or down, `d` of unit length: its y is 1 or -1, which is its own inverse.
    struct Straight {};
    ExactQuery(const glm::dvec3& o, const glm::dvec3& d, double length, uint32_t queryMask, Straight)
        : origin(o), direction(d),
          inverse(std::numeric_limits<double>::infinity(), d.y, std::numeric_limits<double>::infinity()),
          best(length), mask(queryMask), isVertical(true) {}

    // The first constructor without its tests for zeros, for a direction that mostly has none: the inverse
    // is the first constructor's wherever it is finite (HasFiniteInverse), and the query is made again the
    // first way where it is not.
    struct Oblique {};
    ExactQuery(const glm::dvec3& o, const glm::dvec3& d, double length, uint32_t queryMask, Oblique)
        : origin(o), direction(d), inverse(1.0 / d.x, 1.0 / d.y, 1.0 / d.z), best(length), mask(queryMask) {}

    // Every component of the direction is neither a zero nor so small that its inverse overflows.
    bool HasFiniteInverse() const {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        return std::abs(inverse.x) < kInfinity && std::abs(inverse.y) < kInfinity && std::abs(inverse.z) < kInfinity;
    }

    void Record(const Collider& c, double t, const glm::dvec3& worldNormal) {
        Record(c, t, worldNormal.x, worldNormal.y, worldNormal.z);
    }

    // By components, so that the normal is never stored and read back in pieces of another width.
    [[gnu::always_inline]] void Record(const Collider& c, double t, double nx, double ny, double nz) {
        if (hit.collider && t >= hit.t) return;
        hit.collider = &c;
        hit.t = t;
        hit.normal.x = nx;
        hit.normal.y = ny;
        hit.normal.z = nz;
        best = t;
        if (isAnyHitEnough) isDone = true;
    }

    // The cheap part, kept inline in the walks: most candidates fail on their bounds.
    [[gnu::always_inline]] void Test(const Collider& c) {
        if (isVertical) {
            TestStraight(c);
            return;
        }
        if ((c.group & mask) == 0) return;
        double t0 = 0.0, t1 = best;
        if (!ClipToBox(origin, direction, inverse, c.boundsMin, c.boundsMax, t0, t1)) return;
        Cast(c, t0, t1);
    }

    // The same for a query known to be vertical; `isSeen` when the mask is known to see the collider.
    template <bool isSeen = false>
    [[gnu::always_inline]] void TestStraight(const Collider& c) {
        if (!isSeen && (c.group & mask) == 0) return;
        if (!IsInStraightBounds(c)) return;
        // Ground rays on unturned terrain, the commonest query of all, skip the dispatch.
        if (c.kind == ShapeKind::HeightField && c.isUnrotated) {
            CastFieldStraight(c, origin - glm::dvec3(c.position), direction);
            return;
        }
        if (c.kind == ShapeKind::Mesh) {
            TestStraightMesh(c);
            return;
        }
        Cast(c, 0.0, best);
    }

    // A vertical ray's bounds tests: its point in x and z, its span in y.
    [[gnu::always_inline]] bool IsInStraightBounds(const Collider& c) const {
        if (origin.x < c.boundsMin.x || origin.x > c.boundsMax.x || origin.z < c.boundsMin.z ||
            origin.z > c.boundsMax.z)
            return false;
        const double y0 = origin.y, y1 = origin.y + direction.y * best;
        return !(std::max(y0, y1) < c.boundsMin.y || std::min(y0, y1) > c.boundsMax.y);
    }

    // The rest for a mesh within those bounds. The box's part of the ray: its x and z slabs hold the whole
    // ray (the bounds test), so only the y slab clips, as ClipToBox clips it. Returns as CastMeshStraight.
    [[gnu::always_inline]] int TestStraightMesh(const Collider& c) {
        double t0 = 0.0, t1 = best;
        double ta = (c.boundsMin.y - origin.y) * inverse.y, tb = (c.boundsMax.y - origin.y) * inverse.y;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return -1;
        return CastMeshStraight(c, t0, t1);
    }

    // `isFieldChecked` when the caller has found that an unturned height field is not passed over
    // (IsFieldPassedBy, asked as CastField asks it).
    template <bool isFieldChecked = false>
    [[gnu::noinline]] void Cast(const Collider& c, double t0, double t1) {
        switch (c.kind) {
        case ShapeKind::Box:
        case ShapeKind::Sphere:
        case ShapeKind::Capsule:
            CastConvex(c);
            break;
        case ShapeKind::HeightField:
            if (isFieldChecked && c.isUnrotated)
                WalkField(c, origin - glm::dvec3(c.position), direction);
            else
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

    // A ray straight up or down through a height field, in the field's frame: the one cell under it.
    [[gnu::always_inline]] void CastFieldStraight(const Collider& c, const glm::dvec3& a, const glm::dvec3& b) {
        double t, slopeX, slopeZ;
        const unsigned char* normal;
        if (!SolveFieldStraight(c, a.x, a.y, a.z, b.y, best, t, normal, slopeX, slopeZ)) return;
        // Left at any length and either way round: the query's answer is made unit and facing the ray.
        if (c.isUnrotated) {
            Record(c, t, -slopeX, 1.0, -slopeZ);
        } else {
            Record(c, t, glm::dquat(c.rotation) * glm::dvec3(-slopeX, 1.0, -slopeZ));
        }
    }

    // Height fields are read directly: a vertical ray needs one cell, a slanted one walks the cells under
    // it in ray order, and the first cell with a hit has the closest one. Both follow the two triangles
    // Bullet splits a cell into (corner (x+1, z) to (x, z+1)). Unlike Bullet this keeps the far edge of the
    // field, so a ray on a seam between two tiles hits both.
    void CastField(const Collider& c) {
        glm::dvec3 a = origin - glm::dvec3(c.position), b = direction;
        if (!c.isUnrotated) {
            const glm::dquat toLocal = glm::conjugate(glm::dquat(c.rotation));
            a = toLocal * a;
            b = toLocal * b;
        }
        // (A ray passed over is far from vertical, so this check comes first without changing the answer.)
        if (!isFieldPassOff && IsFieldPassedBy(c, a, b)) return;
        WalkField(c, a, b);
    }

    // The rest of CastField once the pass-over check has failed (a call of its own, which the rays passed
    // over skip; the slanted walk, having asked the check itself, comes here straight): a ray all but
    // vertical reads its one cell, any other walks its cells.
    [[gnu::noinline]] void WalkField(const Collider& c, const glm::dvec3& a, const glm::dvec3& b) {
        if (std::abs(b.x) <= 1e-9 && std::abs(b.z) <= 1e-9) {
            CastFieldStraight(c, a, b);
            return;
        }
        // Back to the world: the field's normals, turned as the field is (the turn made where it is needed,
        // as most fields are unturned and most calls find no triangle).
        auto toWorld = [&](const glm::dvec3& n) { return c.isUnrotated ? n : glm::dquat(c.rotation) * n; };
        const double cellX = c.fieldCellX, cellZ = c.fieldCellZ;
        const double inverseX = c.fieldInverseX, inverseZ = c.fieldInverseZ;
        const int lastX = c.countX - 1, lastZ = c.countZ - 1;

        // The ray in cell units, clipped to the field's extent and height range.
        const glm::dvec3 ga(a.x * inverseX, a.y, a.z * inverseZ), gb(b.x * inverseX, b.y, b.z * inverseZ);
        // Components this small cannot move the ray across a cell; treating them as zero keeps the walk
        // free of infinities.
        auto inverseOf = [](double v) {
            return std::abs(v) < 1e-300 ? std::numeric_limits<double>::infinity() : 1.0 / v;
        };
        const glm::dvec3 gInverse(inverseOf(gb.x), inverseOf(gb.y), inverseOf(gb.z));
        const bool isAlongU = std::isfinite(gInverse.x), isAlongV = std::isfinite(gInverse.z);
        // The extent's far edges, last corner plus the slack, are the straight ray's kept edges.
        constexpr double kSlack = kFieldWalkSlack;
        double t0 = 0.0, t1 = best;
        if (!ClipToBox(ga, gb, gInverse, glm::dvec3(-kSlack, c.fieldClipLoY, -kSlack),
                       glm::dvec3(c.fieldEdgeU, c.fieldClipHiY, c.fieldEdgeV), t0, t1))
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
            // Its scaled range, slack included, and its scaled corners, as the table keeps them.
            const double* cell = c.FieldCell(i, j);
            if (std::min(yEnter, yExit) <= Collider::FieldHigh(cell) &&
                std::max(yEnter, yExit) >= Collider::FieldLow(cell)) {
                const double h00 = cell[0], h10 = cell[1], h01 = cell[2], h11 = cell[3];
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

    // Whether the slanted ray (a, b in the field's frame) passes above or below the range of every cell that
    // CastField's walk would read, so that the walk could record nothing: most calls find no triangle, and
    // this takes the place of the walk's set-up for them.
    //
    // The walk reads the cells from the one at the ray's point at t0 on, one step at a time while the next
    // edge comes before t1, in cell units u = ga.x + gb.x t (and v likewise), with t0 and t1 within
    // [0, best]. Those sums are the ones made here at 0 and at best, and rounding keeps their order, so every
    // u the walk makes at such a t lies between u0 and u1. Kept within the field's corners, short of the
    // last, no cell is clamped, and the only steps that may go past the ray's last cell are those that
    // rounding takes over an edge the ray only just misses: one cell more each way holds every cell read
    // (a cell outside the field is never read: the walk stops there). Its heights are
    // a.y + b.y t, ordered alike, at the t where the ray enters and leaves each cell: within [t0, t1], but
    // for the first cell's way out, which rounding may put a little before t0. With the field at most
    // kFieldBlockExtent across and |b.x|, |b.z| at least kFieldBlockLeast, that is less than 1e-6 of a
    // length, far within kFieldBlockMargin (the start's height within kFieldBlockExtent keeps the rounding
    // of the sum as small). So a ray whose lowest end is above every such cell's high end by the margin, or
    // whose highest is below every low end by it, fails every cell's test; the field keeps those ends'
    // extremes around each cell (FieldWindow), which hold them when the ray's cells fit in its first's.
    [[gnu::always_inline]] bool IsFieldPassedBy(const Collider& c, const glm::dvec3& a, const glm::dvec3& b) const {
        if (!(std::abs(b.x) >= kFieldBlockLeast && std::abs(b.z) >= kFieldBlockLeast && best <= kFieldBlockLongest &&
              std::abs(a.y) <= kFieldBlockExtent))
            return false;
        const double u0 = a.x * c.fieldInverseX, v0 = a.z * c.fieldInverseZ;
        const double u1 = u0 + b.x * c.fieldInverseX * best, v1 = v0 + b.z * c.fieldInverseZ * best;
        const double uLo = std::min(u0, u1), uHi = std::max(u0, u1), vLo = std::min(v0, v1), vHi = std::max(v0, v1);
        const int lastX = c.countX - 1, lastZ = c.countZ - 1;
        if (!(uLo >= 0.0 && vLo >= 0.0 && uHi < lastX && vHi < lastZ)) return false;
        // The cells from one before the ray's first to one after its last, within the window of its first.
        const auto i = static_cast<unsigned>(uLo), j = static_cast<unsigned>(vLo);
        constexpr unsigned kAhead = Collider::kFieldWindowAhead;
        if (static_cast<unsigned>(uHi) + 1 > i + kAhead || static_cast<unsigned>(vHi) + 1 > j + kAhead) return false;
        const float* window = c.FieldWindow(i, j);
        const double lo = window[0], hi = window[1];
        const double y0 = a.y, y1 = a.y + b.y * best;
        return std::min(y0, y1) - kFieldBlockMargin > hi || std::max(y0, y1) + kFieldBlockMargin < lo;
    }

    // Bullet tests the mesh on a float segment that starts and ends a margin outside its bounds: false when
    // it is too short to cast.
    //
    // A vertical ray's direction has zeros for x and z, and lo and hi are finite and not negative (t0 and t1
    // are, and so is best), so both products are the same zero and both ends the same x and z: made once.
    template <bool isVertical = false>
    [[gnu::always_inline]] bool MeshSegment(double t0, double t1, btVector3& from, btVector3& to) const {
        const double lo = std::max(0.0, t0 - kBoundsMargin), hi = std::min(best, t1 + kBoundsMargin);
        if constexpr (isVertical) {
            const auto x = static_cast<btScalar>(origin.x + direction.x * lo),
                       z = static_cast<btScalar>(origin.z + direction.z * lo);
            from.setValue(x, static_cast<btScalar>(origin.y + direction.y * lo), z);
            to.setValue(x, static_cast<btScalar>(origin.y + direction.y * hi), z);
            // x and z are finite (the origin is, and the products are zeros), so their differences are +0,
            // their squares +0, and the squared length is the y difference's square as it stands.
            const btScalar dy = to.y() - from.y();
            return !(dy * dy <= btScalar(1e-24));
        } else {
            const glm::dvec3 p0 = origin + direction * lo, p1 = origin + direction * hi;
            from = ToBt(p0);
            to = ToBt(p1);
        }
        return !((to - from).length2() <= btScalar(1e-24));
    }

    // A hit at `fraction` along the segment, turned back into the ray's own distance.
    //
    // For a vertical ray the distance's x and z terms are finite differences times zeros: zeros, which
    // leave the y term as it is (or, with it zero, leave some zero, which the max makes +0 as it makes any
    // zero or NaN), so the y term alone gives the same distance.
    template <bool isVertical = false>
    [[gnu::always_inline]] void RecordMeshHit(const Collider& c, const btVector3& from, const btVector3& to,
                                              double fraction, const glm::dvec3& normal) {
        const glm::dvec3 start = ToDouble(from);
        double t;
        if constexpr (isVertical) {
            const double y = start.y + (static_cast<double>(to.y()) - start.y) * fraction;
            t = std::max(0.0, (y - origin.y) * direction.y);
        } else {
            const glm::dvec3 point = start + (ToDouble(to) - start) * fraction;
            t = std::max(0.0, glm::dot(point - origin, direction));
        }
        if (t <= best) Record(c, t, normal);
    }

    void CastMesh(const Collider& c, double t0, double t1) {
        btVector3 from, to;
        if (!MeshSegment(t0, t1, from, to)) return;
        double fraction;
        glm::dvec3 normal;
        if (CastMeshWithResult(c, from, to, fraction, normal)) RecordMeshHit(c, from, to, fraction, normal);
    }

    // The same for a ray known to be vertical, which asks the mesh's grid without a result callback first
    // (in MeshRay.cpp, with the grid's walk).
    // Returns the triangle of the hit it records when that triangle's answer may be kept
    // (StraightHit::keptTriangle), else -1.
    [[gnu::noinline]] int CastMeshStraight(const Collider& c, double t0, double t1);

    // The mesh's closest hit on the segment, through a result callback: false when there is none.
    bool CastMeshWithResult(const Collider& c, const btVector3& from, const btVector3& to, double& fraction,
                            glm::dvec3& normal) const {
        BulletResult result;
        SetFilter(result, mask);
        // The mesh's grid and blocks find the triangles Bullet's walk of its tree would test, for the same
        // answer; the few rays they cannot take go to Bullet.
        if (!c.mesh ||
            !CastMeshRay(from, to, c.object, c.meshWorldToObject, c.isUnrotated, *c.mesh, result)) {
            btTransform fromTransform, toTransform;
            fromTransform.setIdentity();
            fromTransform.setOrigin(from);
            toTransform.setIdentity();
            toTransform.setOrigin(to);
            btCollisionWorld::rayTestSingle(fromTransform, toTransform, const_cast<btCollisionObject*>(&c.object),
                                            c.object.getCollisionShape(), c.object.getWorldTransform(), result);
        }
        if (!result.hasHit()) return false;
        fraction = result.fraction;
        normal = result.normal;
        return true;
    }
};

} // namespace engine::collision
