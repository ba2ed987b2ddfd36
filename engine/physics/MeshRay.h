#pragma once

// Rays along a triangle mesh's own y axis, the ground rays of mesh terrain, answered without walking
// Bullet's tree: a grid over the tree's leaves in the mesh's x and z hands each such ray the few leaves
// whose boxes its column can touch, and those go through the same two box tests and the same triangle
// test, in the same order, as in Bullet's walk. Internal to the collision world.

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::collision {

struct MeshGeometry;

// What Bullet's triangle test (btTriangleRaycastCallback::processTriangle) makes of a triangle before it
// looks at the ray, made once: the same float steps from the same corners give the same bits.
struct TrianglePlane {
    btVector3 normal;       // (c1 - c0) x (c2 - c0), not unit
    btVector3 unitNormal;   // normal times one over its length, as Bullet's normalize makes it
    btScalar distance = 0;  // c0 . normal
    btScalar tolerance = 0; // how far below zero an edge's value may go: -1e-4 |normal|^2
    bool isOffAxis = false; // every coordinate of unitNormal finite and not zero
#if defined(__SSE2__)
    // The corners by coordinate, one corner a lane (the fourth lane repeats the first): the three edge
    // tests side by side, each lane with the float operations of one edge's test.
    __m128 cornersX, cornersY, cornersZ;
    // The normal's coordinates and the tolerance, each in every lane, as the edge tests take them.
    __m128 normalX, normalY, normalZ, toleranceLanes;
#endif
};

inline TrianglePlane MakeTrianglePlane(const btVector3* corners) {
    TrianglePlane plane;
    plane.normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
    plane.distance = corners[0].dot(plane.normal);
    const btScalar lengthSquared = plane.normal.length2();
    plane.tolerance = lengthSquared * btScalar(-0.0001);
    // Bullet's normalize: one division, three products.
    plane.unitNormal = plane.normal * (btScalar(1.0) / std::sqrt(lengthSquared));
    plane.isOffAxis = true;
    for (int a = 0; a < 3; ++a)
        plane.isOffAxis = plane.isOffAxis && std::abs(plane.unitNormal[a]) > btScalar(0) &&
                          std::abs(plane.unitNormal[a]) < std::numeric_limits<btScalar>::infinity();
#if defined(__SSE2__)
    auto lanes = [&](int a) { return _mm_setr_ps(corners[0][a], corners[1][a], corners[2][a], corners[0][a]); };
    plane.cornersX = lanes(0);
    plane.cornersY = lanes(1);
    plane.cornersZ = lanes(2);
    plane.normalX = _mm_set1_ps(plane.normal.x());
    plane.normalY = _mm_set1_ps(plane.normal.y());
    plane.normalZ = _mm_set1_ps(plane.normal.z());
    plane.toleranceLanes = _mm_set1_ps(plane.tolerance);
#endif
    return plane;
}

// The leaves of one mesh's tree by grid cell over its quantized x and z. Cell (i, k) holds every leaf,
// in the tree's own order, whose quantized box overlaps the cell's range grown by kReach on its far side
// (the first and last cells reach out to the ends of the quantized range), so a ray whose quantized box
// starts in the cell and ends within that reach meets no leaf outside the cell's list.
struct MeshRayGrid {
    // A vertical ray's quantized box is at most four units wide; a wider one goes through Bullet's walk.
    static constexpr int kReach = 8;

    const btQuantizedBvh* tree = nullptr;
    int cellsX = 0, cellsZ = 0;
    int baseX = 0, baseZ = 0;
    int width = 1;
    // Cell (i, k)'s leaves are leaves[start[i + k * cellsX]] up to leaves[start[i + k * cellsX + 1]].
    std::vector<uint32_t> start;
    std::vector<btQuantizedBvhNode> leaves;
    // By triangle, what a ray reads of it once its leaf passes the quantized test: the leaf's box
    // unquantized, as the walk unquantizes it for each ray, and the corners as Bullet's node callback
    // hands them on (times the mesh interface's scaling, taken when the grid is built: the geometry
    // does not change after that), and what the triangle test makes of those corners alone.
    // A ground ray that gets this far mostly reads the plane and `inside` alone: those come first, on a
    // line's start, so that they take three lines of the table, not four.
    struct alignas(64) Triangle {
        TrianglePlane plane;
        // A plain ray's column with x and z within these (low x, high x, low z, high z) lies so far inside
        // the box in both that the box test comes down to its y slab (see MakeInside in MeshRay.cpp), for
        // rays within rayLimit whose direction's inverse is at most 2 in y.
        btScalar inside[4];
        btVector3 bounds[2];
        btVector3 corners[3];
        // For the edge longest in x and z (a relief quad's diagonal), a ray's column at (x, z) with
        // x * beyond[0] + z * beyond[1] > beyond[2] lies so far outside it that the triangle test cannot
        // pass (see MakeBeyond in MeshRay.cpp), for rays within rayLimit; beyond[2] is +inf for a
        // triangle too steep or thin for the argument.
        double beyond[3];
    };
    std::vector<Triangle> triangles;
    // The largest coordinate of any corner, doubled, plus one: the argument holds for rays whose ends
    // lie within it in every coordinate.
    double rayLimit = 0;
    // The largest float within rayLimit: a float lies within one exactly when it lies within the other.
    btScalar rayLimitFloat = 0;
    // A near plain ray downwards (see VerticalRay) from spanAbove or higher to spanBelow or lower passes the
    // y slab of every triangle's box (see MakeSpan in MeshRay.cpp) and the y test of every plain cell's
    // entry, so that neither need be asked. +inf and -inf when no ray is known to.
    btScalar spanAbove = std::numeric_limits<btScalar>::infinity();
    btScalar spanBelow = -std::numeric_limits<btScalar>::infinity();
    // The tree's quantization (its bounds and scale), as it quantizes a box.
    btVector3 treeMin{0, 0, 0}, treeMax{0, 0, 0}, quantization{0, 0, 0};

    // For slanted rays: the leaves in the tree's order (a leaf's rank is its place here), and square
    // blocks over the mesh's x and z, each with the ranks of the leaves whose boxes, grown by `reach`,
    // overlap it and the span of their boxes in y, grown by the same. A leaf that passes the walk's box
    // test has its box within reach of the ray's segment (see SlantedReach in MeshRay.cpp), so the
    // blocks the segment crosses within their heights hold every leaf the walk would test.
    std::vector<btQuantizedBvhNode> ranked;
    struct Blocks {
        double x0 = 0, z0 = 0, width = 1, inverseWidth = 1;
        int countX = 0, countZ = 0;
        double reach = 0, slack = 0;
        // Block b (= i + k * countX) lists entries[start[b]] up to entries[start[b + 1]], in the tree's
        // order: a leaf's rank and its box, grown by `reach`.
        struct Entry {
            double low, high;
            double lowX, highX, lowZ, highZ;
            uint32_t rank;
        };
        std::vector<uint32_t> start;
        std::vector<Entry> entries;
        std::vector<double> low, high;
    } blocks;

    // For plain vertical rays (every coordinate in the mesh's frame finite and not zero, one x and z for
    // both ends): the walk's quantized box test of a leaf, asked of the ray's floats. Each bound of the
    // ray's quantized box grows with the float it is made from, so "the ray's low quantized x is at most
    // the leaf's high" holds exactly for x up to some float, and so on for each bound (see
    // BuildPlainCells in MeshRay.cpp); a leaf's entry keeps those floats. Square cells over x and z list,
    // in the tree's order, the leaves whose x and z spans reach them. Unbuilt (countX 0) when the tree's
    // quantization would wrap.
    struct PlainCells {
        // With the triangle's beyond (a copy of its record's), which a near ray asks next of a leaf that
        // x and z let through: one line of the table holds both, where the triangle's record would be
        // another line to wait for, mostly for a triangle the test then turns away.
        struct alignas(64) Entry {
            btScalar lowX, highX, lowZ, highZ, lowY, highY;
            uint32_t triangle;
            double beyond[3];
        };
        // In float, as the rays' coordinates are: a ray's cell is one float subtraction and product an axis.
        btScalar x0 = 0, z0 = 0, inverseWidth = 1;
        int countX = 0, countZ = 0;
        // The last cell's column and row.
        btScalar lastX = 0, lastZ = 0;
        // By leaf, in the tree's order.
        std::vector<Entry> leaves;
        // Cell b (= i + k * countX) lists the leaves ranks[start[b]] up to ranks[start[b + 1]].
        std::vector<uint32_t> start, ranks;
        // The same for near rays (see VerticalRay), less the leaves whose triangle the beyond test (see
        // MakeBeyond in MeshRay.cpp) turns away at every near column of the cell that the leaf's x and z
        // spans let through. Most cells list three leaves or fewer: cell b holds those itself, so that a
        // near ray reads one line for its cell's list, not a start and then the ranks. Else its list is
        // nearMore[offset] up to nearMore[offset + count], with the offset's halves in ranks[1] and ranks[2].
        // Ranks are 16 bits: a mesh of more leaves gets no plain cells.
        struct NearCell {
            uint16_t count = 0;
            uint16_t ranks[3] = {0, 0, 0};
            const uint16_t* List(const std::vector<uint16_t>& more) const {
                return count <= 3 ? ranks : more.data() + (ranks[1] | static_cast<uint32_t>(ranks[2]) << 16);
            }
        };
        std::vector<NearCell> nearCells;
        std::vector<uint16_t> nearMore;
    } plain;

    // The normals the straight-down ground rays' answers hand out (three floats a triangle), kept once
    // known, by the collider's shape scale: the tiles of one kind share the mesh and the scale. A not-a-number
    // marks one not yet known. The room of the first scale is made with the grid; the others as asked.
    struct KeptNormals {
        bool isUsed = false;
        uint32_t scale[3] = {0, 0, 0};
        std::vector<float> normals;
    };
    mutable std::array<KeptNormals, 4> keptNormals;
    mutable size_t keptNext = 0;

    // The room for triangle `triangle`'s kept normal at `scale` (the shape scale's three floats); when no
    // room holds `scale`, a free one or else the one taken longest ago is cleared for it.
    float* KeptNormal(const float* scale, int triangle) const {
        uint32_t bits[3];
        for (int a = 0; a < 3; ++a)
            bits[a] = std::bit_cast<uint32_t>(scale[a]);
        for (KeptNormals& kept : keptNormals)
            if (kept.isUsed && kept.scale[0] == bits[0] && kept.scale[1] == bits[1] &&
                kept.scale[2] == bits[2])
                return kept.normals.data() + 3 * static_cast<size_t>(triangle);
        return KeepScale(bits) + 3 * static_cast<size_t>(triangle);
    }
    [[gnu::noinline]] float* KeepScale(const uint32_t* bits) const;

    bool IsBuilt() const { return tree != nullptr; }

    // Left unbuilt (every ray then goes through Bullet) unless the tree is quantized and every node's
    // box lies within its parent's: only then does a leaf that passes the walk's tests have ancestors
    // that pass them too, which is what lets the grid skip them.
    void Build(btBvhTriangleMeshShape& shape);
};

// The rest of that test, written out so that it inlines into the grid's loop: the same float operations
// in the same order as Bullet's, so the same bits. True when Bullet would report a hit below
// `hitFraction`, with the fraction and the unit normal as Bullet hands them to reportHit (turned to face
// the ray's start unless `flags` keep it unflipped).
[[gnu::always_inline]] inline bool RayTriangleAsBullet(const btVector3& from, const btVector3& to,
                                                       const btVector3* corners, const TrianglePlane& plane,
                                                       unsigned int flags, btScalar hitFraction,
                                                       btScalar& distance, btVector3& normal) {
    const btVector3& n = plane.normal;
    const btScalar a = n.dot(from) - plane.distance;
    const btScalar b = n.dot(to) - plane.distance;
    if (a * b >= btScalar(0.0)) return false;
    if ((flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0 && a <= btScalar(0.0)) return false;
    const btScalar d = a / (a - b);
    if (!(d < hitFraction)) return false;
#if defined(__SSE2__)
    // Lane k holds edge k's test, (ck - p) x (ck+1 - p) . n >= tolerance, with the scalar code's operations
    // in its order: the point as setInterpolate3 makes it (each coordinate (1 - d) from + d to), the
    // differences, the cross product's coordinates a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x,
    // and the dot product (x nx + y ny) + z nz. A lane's float operations are the scalar ones, so its bits
    // are too, and a test that fails anywhere fails here (a NaN compares false in both).
    static_assert(sizeof(btScalar) == sizeof(float));
    const btScalar s = btScalar(1.0) - d;
    const __m128 point = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(s), _mm_loadu_ps(&from.x())),
                                    _mm_mul_ps(_mm_set1_ps(d), _mm_loadu_ps(&to.x())));
    const __m128 x = _mm_sub_ps(plane.cornersX, _mm_shuffle_ps(point, point, _MM_SHUFFLE(0, 0, 0, 0)));
    const __m128 y = _mm_sub_ps(plane.cornersY, _mm_shuffle_ps(point, point, _MM_SHUFFLE(1, 1, 1, 1)));
    const __m128 z = _mm_sub_ps(plane.cornersZ, _mm_shuffle_ps(point, point, _MM_SHUFFLE(2, 2, 2, 2)));
    // The next corner's, lane k from lane k + 1 (the fourth lane is the first corner's).
    const __m128 nextX = _mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 3, 2, 1));
    const __m128 nextY = _mm_shuffle_ps(y, y, _MM_SHUFFLE(0, 3, 2, 1));
    const __m128 nextZ = _mm_shuffle_ps(z, z, _MM_SHUFFLE(0, 3, 2, 1));
    // Each cross coordinate is taken into the sum as soon as it is made, so that fewer vectors live at once.
    const __m128 crossX = _mm_sub_ps(_mm_mul_ps(y, nextZ), _mm_mul_ps(z, nextY));
    __m128 value = _mm_mul_ps(crossX, plane.normalX);
    const __m128 crossY = _mm_sub_ps(_mm_mul_ps(z, nextX), _mm_mul_ps(x, nextZ));
    value = _mm_add_ps(value, _mm_mul_ps(crossY, plane.normalY));
    const __m128 crossZ = _mm_sub_ps(_mm_mul_ps(x, nextY), _mm_mul_ps(y, nextX));
    value = _mm_add_ps(value, _mm_mul_ps(crossZ, plane.normalZ));
    if ((_mm_movemask_ps(_mm_cmpge_ps(value, plane.toleranceLanes)) & 7) != 7) return false;
    (void)corners;
#else
    btVector3 point;
    point.setInterpolate3(from, to, d);
    const btVector3 p0 = corners[0] - point, p1 = corners[1] - point;
    if (!(p0.cross(p1).dot(n) >= plane.tolerance)) return false;
    const btVector3 p2 = corners[2] - point;
    if (!(p1.cross(p2).dot(n) >= plane.tolerance)) return false;
    if (!(p2.cross(p0).dot(n) >= plane.tolerance)) return false;
#endif
    const bool isFlipped =
        (flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && a <= btScalar(0.0);
    normal = isFlipped ? -plane.unitNormal : plane.unitNormal;
    distance = d;
    return true;
}

// The triangles whose leaves a plain vertical ray at (x, z) from sy to ty (in the mesh's unscaled frame,
// every coordinate finite and not zero) meets past the quantized test, in the order the ray meets them:
// those of every leaf in the tree's order whose quantized box the ray's overlaps. False, with none, when
// the mesh has no plain cells. With `isNear`, for a near ray: those the near lists hold. For tests.
bool PlainLeaves(const MeshRayGrid& grid, btScalar x, btScalar z, btScalar sy, btScalar ty,
                 std::vector<int>& triangles, bool isNear = false);

// A ray as Bullet's walk sets it up in a mesh's unscaled frame: its ends there, its direction's inverses
// (BT_LARGE_FLOAT for a zero) and its length along that direction.
struct VerticalRay {
    btVector3 source, target, inverseDirection;
    btScalar lambdaMax = 0;
    // Made by the unturned set-up: the ends' coordinates are all finite and none is zero.
    bool isPlain = false;
    // Set by the plain way's set-up only: every coordinate of the ends within the grid's rayLimitFloat.
    bool isNear = false;
};

// False when the ray is not vertical in the mesh's frame. `isUnturned` (the rotation `worldToObject` was
// made from is (1, +-0, +-0, +-0)) lets it take a shorter way to the same floats.
bool SetUpVerticalRay(const btVector3& from, const btVector3& to, const btTransform& worldToObject,
                      bool isUnturned, const btVector3& scale, VerticalRay& ray);

// Bullet's ray test of one mesh collider (btCollisionWorld::rayTestSingle) from `from` to `to`, with the
// same effect on `result`, answered from the mesh's grid (vertical rays) or its blocks (the others).
// `worldToObject` is `object.getWorldTransform().inverse()`, which the caller keeps with the pose rather than
// have every ray make it again; `isUnturned` as for SetUpVerticalRay. False, with `result` untouched, when
// the ray is not one the grid can answer; the caller then asks Bullet.
bool CastMeshRay(const btVector3& from, const btVector3& to, const btCollisionObject& object,
                 const btTransform& worldToObject, bool isUnturned, const MeshGeometry& mesh,
                 btCollisionWorld::RayResultCallback& result);

// A hit as a closest-hit result keeps it: the fraction along the ray and the normal turned into the world
// by the object's basis.
struct StraightHit {
    bool isHit = false;
    btScalar fraction = 1;
    btVector3 normal{0, 0, 0};
    // The triangle hit, when the mesh is unturned and its normal needs no turn (then the answer's normal
    // depends on the triangle and the scale alone, for a ray straight down); else -1.
    int keptTriangle = -1;
};

// The mesh hit a straight-down query recorded last with its triangle known (StraightHit::keptTriangle):
// the query's answer may take that triangle's kept normal while `collider` is still the one hit.
struct KeptMeshHit {
    const void* collider = nullptr;
    int triangle = 0;
};

// CastMeshRay for a fresh closest-hit result (closest fraction 1, these flags), without the callback, for
// rays vertical in the mesh's frame only: false, with no hit, when the ray is not one of those or the grid
// cannot take it (CastMeshRay or Bullet then answers it).
bool CastStraightMeshRay(const btVector3& from, const btVector3& to, const btCollisionObject& object,
                         const btTransform& worldToObject, bool isUnturned, const MeshGeometry& mesh,
                         unsigned int flags, StraightHit& hit);

} // namespace engine::collision
