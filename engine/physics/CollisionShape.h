#pragma once

// What the collision world keeps of each collider, and the helpers every part of it shares. Internal
// to the collision world's own sources.

#include "engine/core/BlockRecycler.h"
#include "engine/physics/MeshRay.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {
class CollisionWorld;
} // namespace engine

namespace engine::collision {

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
// A ray straight down a height field is taken this far (in cells) past the field's outer corners.
constexpr double kFieldEdge = 1e-7;
// A slanted ray's walk over a height field widens the field's extent (in cells) and every height range
// it tests by this much. The same as the edge, so that the walk's clip in x and z reads the edges kept.
constexpr double kFieldWalkSlack = kFieldEdge;
// What a slanted ray must keep to for the height ranges a height field keeps around each cell to answer it
// (ExactQuery::IsFieldPassedBy): the field no wider or deeper than kFieldBlockExtent, the ray no longer than
// kFieldBlockLongest, its start within kFieldBlockExtent of the field's in height, its direction's x and z
// at least kFieldBlockLeast; and it must pass the range by kFieldBlockMargin.
constexpr double kFieldBlockExtent = 1e6;
constexpr double kFieldBlockLongest = 1e4;
constexpr double kFieldBlockLeast = 1e-3;
constexpr double kFieldBlockMargin = 1e-3;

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

inline bool IsConvex(ShapeKind kind) {
    return kind == ShapeKind::Box || kind == ShapeKind::Sphere || kind == ShapeKind::Capsule;
}

inline btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline btVector3 ToBt(const glm::dvec3& v) {
    return {static_cast<btScalar>(v.x), static_cast<btScalar>(v.y), static_cast<btScalar>(v.z)};
}
inline glm::dvec3 ToDouble(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

// A vector turned by a rotation, step for step as glm turns it (the same float operations in the same
// order, so the same bits), but always inline: poses are set by the hundred a frame.
[[gnu::always_inline]] inline glm::vec3 Turned(const glm::quat& q, glm::vec3 v) {
    const float qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    const float vx = v.x, vy = v.y, vz = v.z;
    const float uvx = qy * vz - vy * qz, uvy = qz * vx - vz * qx, uvz = qx * vy - vx * qy;
    const float uuvx = qy * uvz - uvy * qz, uuvy = qz * uvx - uvz * qx, uuvz = qx * uvy - uvx * qy;
    return {vx + (uvx * qw + uuvx) * 2.f, vy + (uvy * qw + uuvy) * 2.f, vz + (uvz * qw + uuvz) * 2.f};
}

// Which parts of a rotation are zeros of either sign, as == tells it (a NaN never is): bit 0 x, 1 y, 2 z,
// 3 w. A shortcut that holds for every rotation with certain zero parts asks for those bits; one that
// holds for no rotation asks for kNoTurnShortcut, which no rotation has.
constexpr uint32_t kZeroX = 1u, kZeroY = 2u, kZeroZ = 4u;
constexpr uint32_t kNoTurnShortcut = 16u;
inline uint32_t ZeroParts(const glm::quat& q) {
#if defined(__SSE2__)
    const __m128 parts = _mm_setr_ps(q.x, q.y, q.z, q.w);
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpeq_ps(parts, _mm_setzero_ps())));
#else
    return (q.x == 0.f ? 1u : 0u) | (q.y == 0.f ? 2u : 0u) | (q.z == 0.f ? 4u : 0u) | (q.w == 0.f ? 8u : 0u);
#endif
}
inline bool HasZeroParts(uint32_t zeroParts, uint32_t needed) {
    return (zeroParts & needed) == needed;
}

// The zero parts a rotation needs for ShapeOrigin's shortcut on an offset from the node. An offset of +0
// in x and z and a finite y that is not -0 lies on the node's y axis: turned about that axis alone (x and z
// zeros), every product Turned makes of the zeros is a zero, and adding a zero to +0 gives +0 and to such
// a y that y, so the turned offset is (+0, y, +0). An offset of +0 in all three turns into (+0, +0, +0)
// whatever the rotation: every product of a +0 is a zero, and +0 plus a zero is +0.
inline uint32_t OriginTurnZeros(glm::vec3 offset) {
    const uint32_t x = std::bit_cast<uint32_t>(offset.x), y = std::bit_cast<uint32_t>(offset.y),
                   z = std::bit_cast<uint32_t>(offset.z);
    if (x != 0u || z != 0u || y == 0x80000000u || !std::isfinite(offset.y)) return kNoTurnShortcut;
    return y == 0u ? 0u : kZeroX | kZeroZ;
}

// Where a shape's own frame stands: the node's position plus the offset turned by the rotation, bit for bit
// as position + Turned(q, offset) for a finite rotation and offset, the turned offset taken as
// (+0, y, +0) when the rotation has the zero parts OriginTurnZeros asks for (`zerosNeeded`).
[[gnu::always_inline]] inline glm::vec3 ShapeOrigin(glm::vec3 position, const glm::quat& q, uint32_t zeroParts,
                                                    glm::vec3 offset, uint32_t zerosNeeded) {
    if (HasZeroParts(zeroParts, zerosNeeded)) return {position.x + 0.f, position.y + offset.y, position.z + 0.f};
    return position + Turned(q, offset);
}

// Where a rotation takes the unit vector along `axis` (0 x, 1 y, 2 z): a column of its matrix.
[[gnu::always_inline]] inline glm::dvec3 TurnedAxis(const glm::quat& q, int axis) {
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

// A capsule's half sizes in the world's axes: round about its axis, the radius every way, plus the turned
// axis times the straight part (`halfStraight`, each way from the middle).
[[gnu::always_inline]] inline glm::dvec3 TurnedCapsuleExtent(const glm::quat& q, int axis, double radius,
                                                              double halfStraight) {
    const glm::dvec3 turned = TurnedAxis(q, axis);
    return {radius + std::abs(turned.x) * halfStraight, radius + std::abs(turned.y) * halfStraight,
            radius + std::abs(turned.z) * halfStraight};
}

// The same, for every pose. Units turn about their upright axis: the rotation's two other imaginary
// components are then zeros (of either sign), every product TurnedAxis makes of them is a zero, and its
// sums come out as exactly 0 along the other two axes and exactly 1 along this one. With a finite straight
// part the extent is then the radius, and the radius plus the straight part along the axis, bit for bit
// what the turned sums give (an infinite one would make 0 times infinity there).
inline glm::dvec3 CapsuleExtent(const glm::quat& q, int axis, double radius, double halfStraight) {
    const bool isAboutOwnAxis =
        axis == 0 ? q.y == 0.f && q.z == 0.f : axis == 1 ? q.x == 0.f && q.z == 0.f : q.x == 0.f && q.y == 0.f;
    if (!isAboutOwnAxis || !(halfStraight <= std::numeric_limits<double>::max())) [[unlikely]]
        return TurnedCapsuleExtent(q, axis, radius, halfStraight);
    const double along = radius + halfStraight;
    return {axis == 0 ? along : radius, axis == 1 ? along : radius, axis == 2 ? along : radius};
}

// The half sizes in the world's axes of a box with half sizes `half` in its own, turned by `q`.
inline glm::dvec3 TurnedBoxExtent(const glm::quat& q, const glm::dvec3& half) {
    glm::dvec3 extent(0.0);
    for (int axis = 0; axis < 3; ++axis)
        extent += glm::abs(TurnedAxis(q, axis)) * half[axis];
    return extent;
}

// Floor of a value well inside the range of int64, without the library call the baseline target makes of
// std::floor.
inline int64_t FloorToInt(double v) {
    const auto i = static_cast<int64_t>(v);
    return i - (static_cast<double>(i) > v ? 1 : 0);
}

// std::max to the bit (a zero of either sign, a NaN on either side gives what it gives), as one instruction
// rather than a branch: where a moving shape stands in its cell goes either way from one sync to the next,
// and a branch on it is mispredicted about half the time.
inline double Larger(double a, double b) {
#if defined(__SSE2__)
    // maxsd picks its first operand when it is greater, else the second: (a < b) ? b : a.
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(b), _mm_set_sd(a)));
#else
    return std::max(a, b);
#endif
}

// Whether a rotation is the identity, as == tells it (a zero of either sign counts, a NaN never does), in
// one compare of the four parts at once rather than four compares and their flags.
inline bool IsIdentity(const glm::quat& q) {
#if defined(__SSE2__)
    const __m128 parts = _mm_setr_ps(q.x, q.y, q.z, q.w);
    return _mm_movemask_ps(_mm_cmpeq_ps(parts, _mm_setr_ps(0.f, 0.f, 0.f, 1.f))) == 0xF;
#else
    return q == glm::quat(1.f, 0.f, 0.f, 0.f);
#endif
}

inline bool IsFinite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Both vectors finite, as IsFinite tells it, by two compares of four parts rather than six of one: every
// query asks it of its origin and direction, every pose sync of its position and the rotation's length.
inline bool AreFinite(glm::vec3 a, glm::vec3 b) {
#if defined(__SSE2__)
    // A part is finite when its size is below infinity; a NaN compares false.
    const __m128 size = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 first = _mm_and_ps(_mm_setr_ps(a.x, a.y, a.z, b.x), size);
    const __m128 second = _mm_and_ps(_mm_setr_ps(b.y, b.z, 0.f, 0.f), size);
    return _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(first, infinity), _mm_cmplt_ps(second, infinity))) == 0xF;
#else
    return IsFinite(a) && IsFinite(b);
#endif
}

// A position and a length both finite, by one compare of the four parts: every pose sync asks it of its
// position and its rotation's length.
inline bool AreFinite(glm::vec3 a, float b) {
#if defined(__SSE2__)
    // x - x is 0 for a finite x, and a NaN for an infinity or a NaN.
    const __m128 parts = _mm_setr_ps(a.x, a.y, a.z, b);
    return _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(parts, parts), _mm_setzero_ps())) == 0xF;
#else
    return IsFinite(a) && std::isfinite(b);
#endif
}

// A triangle mesh's vertices and triangles with Bullet's tree over them, and the grid its vertical rays
// take instead of the tree. Colliders made from the same triangles share one: the ground tiles repeat a
// few reliefs, and building the tree is the dear part.
// The bounds Bullet's triangle mesh shape finds for itself when it is made. It asks for the corner
// farthest along each of six directions, a walk over every triangle each, and that walk was most of the
// cost of a mesh after its tree; here one walk finds all six. The winner along a direction is the first
// corner of the greatest value, in triangle order and corner order within a triangle, as in Bullet's
// walk, and the shape's margin (zero) is added as the shape adds it, so that a zero keeps its sign as
// Bullet's would and the tree, quantized over these bounds, comes out the same. False (Bullet then
// walks for itself) for corners near the walk's limit, where it would leave triangles out.
inline bool BoundsAsBullet(const std::vector<glm::vec3>& vertices, const std::vector<int>& triangles,
                           btVector3& lo, btVector3& hi) {
    if (triangles.empty()) return false;
    constexpr float kLimit = 1e17f;
    float least[3], most[3];
    for (int a = 0; a < 3; ++a)
        least[a] = most[a] = vertices[static_cast<size_t>(triangles[0])][a];
    for (const int corner : triangles) {
        const glm::vec3& v = vertices[static_cast<size_t>(corner)];
        for (int a = 0; a < 3; ++a) {
            if (!(std::abs(v[a]) < kLimit)) return false;
            if (v[a] < least[a]) least[a] = v[a];
            if (v[a] > most[a]) most[a] = v[a];
        }
    }
    constexpr btScalar kMargin = 0;
    lo = btVector3(least[0] - kMargin, least[1] - kMargin, least[2] - kMargin);
    hi = btVector3(most[0] + kMargin, most[1] + kMargin, most[2] + kMargin);
    return true;
}

struct MeshGeometry {
    std::vector<glm::vec3> vertices;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> data;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    MeshRayGrid rays;

    // `tris` holds three vertex indices a triangle, each valid, and at least one triangle.
    static std::shared_ptr<MeshGeometry> Make(std::vector<glm::vec3>&& verts, std::vector<int>&& tris) {
        auto made = std::make_shared<MeshGeometry>();
        made->vertices = std::move(verts);
        made->indices = std::move(tris);
        made->data = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(made->indices.size() / 3), made->indices.data(), static_cast<int>(3 * sizeof(int)),
            static_cast<int>(made->vertices.size()), reinterpret_cast<btScalar*>(made->vertices.data()),
            static_cast<int>(sizeof(glm::vec3)));
        if (btVector3 lo, hi; BoundsAsBullet(made->vertices, made->indices, lo, hi)) made->data->setPremadeAabb(lo, hi);
        made->tree = std::make_unique<btBvhTriangleMeshShape>(made->data.get(), true);
        made->rays.Build(*made->tree);
        return made;
    }
};

// The lowest end of a room that holds no bounds.
constexpr float kNoRoom = std::numeric_limits<float>::infinity();

struct Collider {
    // Colliders come and go with the units that carry them all through play: their records are
    // recycled rather than given back.
    static void* operator new(std::size_t size) { return ComponentBlocks().Take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { ComponentBlocks().Give(p, size); }

    // What a common move reads and writes (a solid moved at its scale, within its room) comes first, and
    // with it what the grid's walks and the exact tests read of every member of a cell they pass. With the
    // record on a cache line of its own, the move touches the first four lines and nothing below them:
    // - the first: the link, the cell, the level, the group, the kind, the flags and the small fields, and
    //   boundsMin and boundsMax.x. A walk's cell test and its x slab read this line alone.
    // - the second: the rest of boundsMax, the rotation, the shape's origin and a solid's sizes. A walk's y
    //   and z slabs add it, and an exact test of a solid reads these two lines and no other.
    // - the third: what the sync reads first (the layer it last gave, the world), the pose as it was given,
    //   the kept extent and the offset's y.
    // - the fourth: the room and the rotation as given.
    // A leaning unit adds the fifth (its turned parts).

    // Where the grid holds it: a level (or kNotInGrid, kOversizeLevel) and a cell, and the next in the list
    // of the cell's hash bucket.
    Collider* gridNext = nullptr;
    int32_t cellX = 0, cellZ = 0;
    int gridLevel = kNotInGrid;
    // The group queries filter by: its layer bit, or 0 while it cannot be hit.
    uint32_t group = 0;
    ShapeKind kind = ShapeKind::Box;
    // Terrain is seldom turned; its rays then skip the turn into its frame.
    bool isUnrotated = true;
    // A pose is used only while it is finite; an unusable one keeps the last good one.
    bool isPoseUsable = true;
    // Bullet's copy of the pose (world transform and broadphase bounds) lags behind until a query that
    // goes through Bullet's broadphase needs it.
    bool isBulletStale = false;
    // The zero parts of a rotation that turn the shape's offset from the node without the products
    // (OriginTurnZeros), and those for which a solid's half sizes in the world's axes are `keptExtent`.
    uint8_t originTurnZeros = 0u;
    uint8_t extentTurnZeros = kNoTurnShortcut;
    // A capsule's straight part runs from -solidHalfStraight to +solidHalfStraight along this axis.
    int8_t axis = 1;
    // The world bounds of the shape at its current pose, padded.
    glm::dvec3 boundsMin{0.0}, boundsMax{0.0};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    // Where the shape's own frame stands in the world.
    glm::vec3 shapeOrigin{0.f};
    // Box, sphere and capsule after the node's scale, as the rays see them.
    glm::vec3 solidHalfExtents{0.f};
    float solidRadius = 0.f;
    float solidHalfStraight = 0.f;

    // The object's layer as the collider's component last gave it to the world (none yet: -1). A sync
    // compares it with its object's, and reaches the world through `world`, from the record's own lines.
    int syncedLayer = -1;
    // The y of shapeOffset, which is all a move turned about the upright reads of it (ShapeOrigin's
    // shortcut); the whole offset lies below, with the turned parts.
    float shapeOffsetY = 0.f;
    // The world the record is in (its component keeps no copy): a sync goes to it from the record's own lines.
    CollisionWorld* world = nullptr;
    // A solid's half sizes in the world's axes, padded, as they are for every rotation with the zero parts
    // `extentTurnZeros`: a sphere's for any, a capsule's turned about its own axis, a box's unturned.
    glm::dvec3 keptExtent{0.0};
    // The last usable pose as it was given (the rotation before it is made unit, the scale with its
    // sign), to tell a pose that did not change.
    glm::vec3 position{0.f};
    glm::vec3 poseScale{1.f};
    // Where a move's bounds may go while the grid's answer to them stays the one it gave last: the same
    // cell and level, and neither the level's bounds nor its reach grown. Lowest and highest, each as
    // boundsMin x and y, boundsMax x and y, and then boundsMin z and boundsMax z (a move reads them two at a
    // time). They are kept as floats rounded inward (InwardFloats): a bound the floats let through, the
    // doubles they were made from let through too, and one between the two goes the general way, which
    // answers as the room would. As kept they hold no bounds at all (lowest above highest); KeepCell puts
    // them back so.
    float roomLo[6] = {kNoRoom, kNoRoom, kNoRoom, kNoRoom, kNoRoom, kNoRoom};
    float roomHi[6] = {-kNoRoom, -kNoRoom, -kNoRoom, -kNoRoom, -kNoRoom, -kNoRoom};
    // The pose's rotation as it was given, after the room on its line: a move's test of the room is
    // written as loads of four floats (RoomPair), and the last two of its last four are these.
    glm::quat poseRotation{1.f, 0.f, 0.f, 0.f};

    // From the node to the shape's own frame before the turn: the scaled centre (and field offset).
    glm::vec3 shapeOffset{0.f};
    // A leaning unit often keeps its rotation from one move to the next: the turned offset and the padded
    // extent last worked out by the general sums, and the unit rotation they were worked out for (all
    // zeros, which no unit rotation is, while there are none for the shape as it now stands).
    glm::quat turnedFor{0.f, 0.f, 0.f, 0.f};
    glm::vec3 turnedOffset{0.f};
    glm::dvec3 turnedExtent{0.0};
    // The layer its group is made from; a move out of its room reads it for its level's reach.
    int layer = 0;
    // The one before it in its hash bucket's list, and the bucket.
    uint32_t bucket = 0;
    Collider* gridPrev = nullptr;
    // The cell the grid holds it in, as a move out of its room tells that it stays there (GridMove): the
    // widths its level takes (above the cells of the level below, up to its own), one over its cell size,
    // and the cell in cell units and in the world. Outside every cell the widths are ones no bounds have.
    double cellWidthAbove = 0.0;
    double cellWidthUpTo = -std::numeric_limits<double>::infinity();
    double cellInverse = 0.0;
    // Each pair of u and v, and of x and z, side by side: a move reads them two at a time.
    double cellU0 = 0.0, cellV0 = 0.0, cellU1 = 0.0, cellV1 = 0.0;
    double cellX0 = 0.0, cellZ0 = 0.0, cellX1 = 0.0, cellZ1 = 0.0;

    // The scale the shape was last built with.
    glm::vec3 shapeScale{1.f};

    uint32_t id = 0;
    bool isEnabled = true;
    bool hasGeometry = true;
    void* user = nullptr;
    // Its place among the members of its grid level, in no particular order.
    Collider* levelNext = nullptr;
    Collider* levelPrev = nullptr;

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
    // The last cell corner in x and z plus the edge a straight ray is still taken at, in cell units. A
    // slanted ray's walk clips to the same edges, and in y to the scaled height range widened by as much.
    double fieldEdgeU = 0.0;
    double fieldEdgeV = 0.0;
    double fieldClipLoY = 0.0;
    double fieldClipHiY = 0.0;
    // A field cell's world size in x and z, at the current scale.
    double fieldCellX = 1.0;
    double fieldCellZ = 1.0;

    // The bounds Bullet's broadphase holds; they contain the shape's own bounds.
    btVector3 slackMin{0.f, 0.f, 0.f}, slackMax{0.f, 0.f, 0.f};

    // Bullet's mesh and height-field shapes point into these, so they live exactly as long as the shapes
    // (members are destroyed bottom-up: the object first, the data last).
    std::vector<float> heights;
    // What a field's rays read of a cell, a record a cell on a cache line of its own, row-major with x
    // fastest (one block, so that the collider's record keeps its size): its corners (x, z), (x+1, z),
    // (x, z+1), (x+1, z+1) at the current scale (scale y times the sample), its two triangles' normals,
    // lower then upper, as a ray straight down is answered with them, and its height range. A ray straight
    // down reads the corners and one normal, so it touches the one line. The normals are kept as the floats
    // they are answered with, three each, read and written by their bytes (FieldNormal). The range is the
    // lowest and highest sample at the current scale, less and plus kFieldWalkSlack (a slanted ray passes
    // most cells well above or below them, and reads only these); it only turns work away, so it is kept
    // as floats rounded outward (FieldLow, FieldHigh), which turn away no cell the doubles let through.
    struct alignas(64) FieldLine {
        unsigned char bytes[64];
    };
    static constexpr size_t kFieldCellSize = sizeof(FieldLine) / sizeof(double);
    static constexpr size_t kFieldNormalAt = 4 * sizeof(double);
    static constexpr size_t kFieldRangeAt = kFieldNormalAt + 6 * sizeof(float);
    static_assert(kFieldRangeAt + 2 * sizeof(float) == sizeof(FieldLine));
    // After the cells, in the same block, a record a cell in the same order, as two floats rounded outward:
    // the lowest of the low ends and the highest of the high ends of the cells around it, from one before
    // it to kFieldWindowAhead after it in x and in z (those within the field). A short slanted ray that
    // passes above or below all of them meets no cell's range, so the walk is not set up at all
    // (ExactQuery::IsFieldPassedBy). A field too wide for that argument keeps the widest range there,
    // which no ray passes.
    static constexpr int kFieldWindowAhead = 3;
    static constexpr size_t kFieldWindowSize = 2;
    std::vector<FieldLine> fieldTable;

    static size_t FieldTableSize(int countX, int countZ) {
        const size_t cells = static_cast<size_t>(countX - 1) * static_cast<size_t>(countZ - 1);
        constexpr size_t kWindowsALine = sizeof(FieldLine) / (kFieldWindowSize * sizeof(float));
        return cells + (cells + kWindowsALine - 1) / kWindowsALine;
    }
    const float* FieldWindow(size_t i, size_t j) const {
        const auto rowCells = static_cast<size_t>(countX - 1);
        return reinterpret_cast<const float*>(fieldTable.data() + rowCells * static_cast<size_t>(countZ - 1)) +
               kFieldWindowSize * (i + j * rowCells);
    }
    float* FieldWindow(size_t i, size_t j) {
        return const_cast<float*>(std::as_const(*this).FieldWindow(i, j));
    }

    static const unsigned char* FieldNormal(const double* cell, bool isUpper) {
        return reinterpret_cast<const unsigned char*>(cell) + kFieldNormalAt + (isUpper ? 3 * sizeof(float) : 0);
    }
    static double FieldLow(const double* cell) { return FieldRangeEnd(cell, 0); }
    static double FieldHigh(const double* cell) { return FieldRangeEnd(cell, 1); }
    static double FieldRangeEnd(const double* cell, size_t end) {
        float v;
        const unsigned char* kept = reinterpret_cast<const unsigned char*>(cell) + kFieldRangeAt;
        std::memcpy(&v, kept + end * sizeof(float), sizeof v);
        return static_cast<double>(v);
    }
    // The float nearest lo at or below it, and the one nearest hi at or above it (a low end below the floats
    // becomes minus infinity, a high end above them infinity).
    static void OutwardFloats(double lo, double hi, float& loOut, float& hiOut) {
        constexpr float kInfinity = std::numeric_limits<float>::infinity();
        loOut = static_cast<float>(lo);
        if (static_cast<double>(loOut) > lo) loOut = std::nextafter(loOut, -kInfinity);
        hiOut = static_cast<float>(hi);
        if (static_cast<double>(hiOut) < hi) hiOut = std::nextafter(hiOut, kInfinity);
    }
    static void SetFieldRange(double* cell, double lo, double hi) {
        float kept[2];
        OutwardFloats(lo, hi, kept[0], kept[1]);
        std::memcpy(reinterpret_cast<unsigned char*>(cell) + kFieldRangeAt, kept, sizeof kept);
    }

    const double* FieldCell(int i, int j) const {
        const size_t at = static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(countX - 1);
        return reinterpret_cast<const double*>(fieldTable.data() + at);
    }
    double* FieldCell(int i, int j) { return const_cast<double*>(std::as_const(*this).FieldCell(i, j)); }
    std::shared_ptr<const MeshGeometry> mesh;
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject object;
    // A mesh's rays go into its frame by the inverse of the object's world transform; it is made
    // whenever that transform is set.
    btTransform meshWorldToObject = btTransform::getIdentity();

    bool IsHittable() const { return isEnabled && isPoseUsable && hasGeometry; }
};

// A solid's half sizes in the world's axes at its rotation, before the padding, by the turned sums: what
// a move takes when its rotation does not leave the kept extent as it is.
[[gnu::always_inline]] inline glm::dvec3 TurnedSolidExtent(const Collider& c, const glm::quat& q) {
    switch (c.kind) {
    case ShapeKind::Sphere:
        return glm::dvec3(c.solidRadius);
    case ShapeKind::Capsule:
        return TurnedCapsuleExtent(q, c.axis, c.solidRadius, c.solidHalfStraight);
    default:
        return TurnedBoxExtent(q, glm::dvec3(c.solidHalfExtents));
    }
}

// The same for any rotation, a capsule's by its shortcut for turns about its own axis.
inline glm::dvec3 SolidExtent(const Collider& c, const glm::quat& q) {
    if (c.kind == ShapeKind::Capsule) return CapsuleExtent(q, c.axis, c.solidRadius, c.solidHalfStraight);
    return TurnedSolidExtent(c, q);
}

// The turned offset and extent no longer hold for the shape as it now stands: the next turned move works
// them out afresh (no unit rotation is all zeros).
inline void ForgetTurnedParts(Collider& c) { c.turnedFor = glm::quat(0.f, 0.f, 0.f, 0.f); }

// The grid's answer to the collider's bounds is no longer known to hold anywhere: the next move asks it.
inline void ForgetRoom(Collider& c) {
    std::fill(std::begin(c.roomLo), std::end(c.roomLo), kNoRoom);
    std::fill(std::begin(c.roomHi), std::end(c.roomHi), -kNoRoom);
}

// A solid's extent for the rotations that leave it as it is unturned. A turn about a box's centre (x, y
// and z zeros) or a capsule's axis (the other two zeros) makes every column of the rotation that the sums
// read, in size, exactly a unit vector along an axis of the world: each product there has a zero in it,
// so the sums are exactly 1 and zeros of either sign, whose signs the sizes drop. The sums, and so the
// extent, are then the very bits of the identity's; a sphere's does not turn at all.
inline void KeepSolidExtent(Collider& c) {
    c.keptExtent = SolidExtent(c, glm::quat(1.f, 0.f, 0.f, 0.f)) + double{kBoundsPad};
    ForgetTurnedParts(c);
    switch (c.kind) {
    case ShapeKind::Sphere:
        c.extentTurnZeros = 0u;
        break;
    case ShapeKind::Capsule:
        c.extentTurnZeros = c.axis == 0 ? kZeroY | kZeroZ : c.axis == 1 ? kZeroX | kZeroZ : kZeroX | kZeroY;
        break;
    default:
        c.extentTurnZeros = kZeroX | kZeroY | kZeroZ;
        break;
    }
}

// Sizes the solid for a scale and builds the Bullet shape that Bullet's own tests use. Spheres and
// capsules are rebuilt rather than scaled, because Bullet's scaling of them reads one axis only.
inline void BuildConvex(Collider& c, glm::vec3 scale) {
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
        return;
    }
    KeepSolidExtent(c);
}

} // namespace engine::collision
