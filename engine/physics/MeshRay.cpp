#include "engine/physics/MeshRay.h"

#include "engine/physics/CollisionShape.h"
#include "engine/physics/ExactRayTests.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace engine::collision {

namespace {

constexpr int kQuantizedTop = 65535;
// The grid now takes only the few vertical rays that are not plain; coarse cells keep its memory small.
constexpr double kCellsPerLeaf = 4.0;
// The plain cells are finer: their entries are met with a few float compares, and a ray's cell then holds
// little more than the leaves over its column.
constexpr double kPlainCellsPerLeaf = 16.0;

// The tree's quantization, which Bullet keeps to the tree: reached through members a derived class may name.
struct TreeQuantization : btQuantizedBvh {
    static btVector3 btQuantizedBvh::*Min() { return &TreeQuantization::m_bvhAabbMin; }
    static btVector3 btQuantizedBvh::*Max() { return &TreeQuantization::m_bvhAabbMax; }
    static btVector3 btQuantizedBvh::*Scale() { return &TreeQuantization::m_bvhQuantization; }
};

// One bound of the walk's quantized box of a plain vertical ray on axis a, from the coordinate v it is
// made from, as the tree's quantizeWithClamp makes it (see PlainQueryBox): clamped to the tree's bounds,
// moved and scaled, then truncated, to an even number for the low bound and past v + 1 to an odd one
// for the high.
[[gnu::always_inline]] inline btScalar QuantizedScaled(const MeshRayGrid& grid, int a, btScalar v) {
    return (std::min(std::max(v, grid.treeMin[a]), grid.treeMax[a]) - grid.treeMin[a]) * grid.quantization[a];
}
[[gnu::always_inline]] inline unsigned short QuantizedLow(const MeshRayGrid& grid, int a, btScalar v) {
    return static_cast<unsigned short>(static_cast<unsigned short>(QuantizedScaled(grid, a, v)) & 0xfffe);
}
[[gnu::always_inline]] inline unsigned short QuantizedHigh(const MeshRayGrid& grid, int a, btScalar v) {
    return static_cast<unsigned short>(static_cast<unsigned short>(QuantizedScaled(grid, a, v) + btScalar(1.)) | 1);
}

bool Contains(const btQuantizedBvhNode& outer, const btQuantizedBvhNode& inner) {
    for (int a = 0; a < 3; ++a)
        if (inner.m_quantizedAabbMin[a] < outer.m_quantizedAabbMin[a] ||
            inner.m_quantizedAabbMax[a] > outer.m_quantizedAabbMax[a])
            return false;
    return true;
}

// One axis of the grid: cell k takes the rays whose quantized box starts in its range and ends at most
// kReach beyond it; the first and last cells take everything before and after the leaves too.
struct Axis {
    int base = 0, width = 1, cells = 1;

    int Lower(int k) const { return k == 0 ? 0 : base + k * width; }
    int Upper(int k) const {
        return k == cells - 1 ? kQuantizedTop : base + (k + 1) * width - 1 + MeshRayGrid::kReach;
    }
    int CellOf(int q) const { return q < base ? 0 : std::min((q - base) / width, cells - 1); }
    // The cells whose range a leaf spanning [lo, hi] overlaps: a run, since the ranges move up with k.
    // Found from a guess by the cell width, then stepped to the exact ends.
    std::pair<int, int> CellsOf(int lo, int hi) const {
        int first = std::clamp((lo - base - MeshRayGrid::kReach) / width - 1, 0, cells - 1);
        while (first > 0 && Upper(first - 1) >= lo)
            --first;
        while (first < cells - 1 && Upper(first) < lo)
            ++first;
        int last = std::clamp((hi - base) / width, first, cells - 1);
        while (last > first && Lower(last) > hi)
            --last;
        while (last + 1 < cells && Lower(last + 1) <= hi)
            ++last;
        return {first, last};
    }
};

// What Bullet does with a triangle hit on its way from the triangle test to the query's result: the
// normal turned into the world by the object's basis, then handed on as a world normal. Returns the
// fraction later triangles must beat.
[[gnu::noinline]] btScalar Report(const btVector3& hitNormalLocal, btScalar hitFraction, int partId,
                                  int triangleIndex, const btCollisionObject& object,
                                  btCollisionWorld::RayResultCallback& result) {
    btCollisionWorld::LocalShapeInfo shapeInfo;
    shapeInfo.m_shapePart = partId;
    shapeInfo.m_triangleIndex = triangleIndex;
    const btVector3 hitNormalWorld = object.getWorldTransform().getBasis() * hitNormalLocal;
    btCollisionWorld::LocalRayResult rayResult(&object, &shapeInfo, hitNormalWorld, hitFraction);
    return result.addSingleResult(rayResult, true);
}

// The triangle test of a leaf's triangle and, for a hit, its report. Returns the fraction later triangles
// must beat.
[[gnu::always_inline]] inline btScalar TestTriangle(const btVector3& source, const btVector3& target,
                                                    const MeshRayGrid& grid, const btQuantizedBvhNode& leaf,
                                                    unsigned int flags, btScalar hitFraction,
                                                    const btCollisionObject& object,
                                                    btCollisionWorld::RayResultCallback& result) {
    const int triangleIndex = leaf.getTriangleIndex();
    const MeshRayGrid::Triangle& record = grid.triangles[static_cast<size_t>(triangleIndex)];
    btScalar distance;
    btVector3 normal;
    if (!RayTriangleAsBullet(source, target, record.corners, record.plane, flags, hitFraction, distance,
                             normal))
        return hitFraction;
    return Report(normal, distance, leaf.getPartId(), triangleIndex, object, result);
}

// Which triangles a vertical ray can leave out of Bullet's triangle test, and why that changes nothing.
//
// The test (btTriangleRaycastCallback::processTriangle), all in float: n = (c1 - c0) x (c2 - c0);
// a = n.from - n.c0, b = n.to - n.c0; nothing unless a and b have opposite signs; d = a / (a - b); if d is
// below the fraction so far, the point p = from (1 - d) + to d, and for each edge (ci, cj) the value
// ((ci - p) x (cj - p)).n must be at least -1e-4 |n|^2, or nothing is reported. A call that reports
// nothing changes nothing (the fraction is only written with a report), so leaving it out keeps every bit.
//
// Exactly, with the computed n: (ci - p) x (cj - p) = (ci - p) x e for e = cj - ci, so the edge value is
// (ci - p).(e x n), affine in p. At a point q of the plane n.(x - c0) = 0 it is C |n|^2 / n_y, C the x-z
// cross of (ci - q) and e (up to a term in e.n, zero for the exact normal): so in x and z alone the test
// accepts a column at most 1e-4 H outside the edge's line, H the triangle's x-z height over that edge.
// Turning a change dv of the point into one of that distance multiplies by at most |e| / |e_xz| for
// dv across, and 1/2 for dv up.
//
// The floats move this, each bounded (u = 2^-24, h the longest edge) for a triangle we call tame:
// |n_y| >= |n| / 2 (no edge rises more than twice its x-z length, |e| / |e_xz| <= 2), H >= h / 4 over
// every edge (hence |e_xz| >= h / 4 too: the other edges are at least H long), and h >= S / 1024; and for a
// ray whose ends lie within S (rayLimit: twice the largest corner coordinate plus one) in every coordinate:
//  - p is not q. Its x and z are within 3u S of the column's (the blend of two equal floats), and its
//    height is off by the rounding of a and b (under 15u |n| S each) over |a - b| = |n_y| |to - from|,
//    plus that of d and of the blend: under 40u S. As a distance: under 2 * 3u S + 40u S / 2 < 32u S.
//  - The edge value's own rounding (two differences, a cross, a dot) is under 50u r^2 |n|, r bounding
//    the coordinates of ci - p and cj - p. p passed the leaf's box test, so its x and z lie within the
//    triangle's box grown by two quanta of the tree (each under S / 65000), and its height within
//    the plane's rise over that (slope <= 2 over <= 1.5 h): r < 3.5 h. The factor from value to distance,
//    |n_y| / (|n|^2 |e_xz|) <= 1 / (|n| |e_xz|) <= 4 / (|n| h), makes it under 50 * 12.25 * 4 u h
//    < 2500u h < 1.5e-4 h <= 6e-4 H.
//  - n's own rounding (under 4u h^2 a component, against |n| >= |n_y| >= h^2 / 16) and the e.n term move
//    |n|^2, n_y and the value by parts in a million.
// A column more than H / 16 + S / 1024 outside an edge's line (the line's x and z in double, exact but for
// parts in 1e16) is thus outside it by over 80 times 1e-4 H + 6e-4 H, plus over 500 times 32u S: its
// triangle cannot report a hit, whatever the rounding.
//
// Whether the column at (x, z) lies beyond the test (MakeBeyond's `beyond`), so that the triangle cannot
// be hit there. The near lists are built on this very sum, so a ray and the build round it alike.
[[gnu::always_inline]] inline bool IsBeyond(double x, double z, const double* beyond) {
    return x * beyond[0] + z * beyond[1] > beyond[2];
}

// The edge longest in x and z is the one a column within the triangle's box is outside of, if any, for a
// relief's half-quads; the others are not checked (leaving fewer out is never wrong).
void MakeBeyond(MeshRayGrid::Triangle& t, double rayLimit) {
    const btVector3* c = t.corners;
    double e[3][3];
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 3; ++a)
            e[k][a] = double{c[(k + 1) % 3][a]} - double{c[k][a]};
    const double nx = e[0][1] * -e[2][2] - e[0][2] * -e[2][1], ny = e[0][2] * -e[2][0] - e[0][0] * -e[2][2],
                 nz = e[0][0] * -e[2][1] - e[0][1] * -e[2][0];
    const double nLength = std::sqrt(nx * nx + ny * ny + nz * nz);
    double h = 0, flat[3];
    for (int k = 0; k < 3; ++k) {
        h = std::max(h, std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]));
        flat[k] = std::sqrt(e[k][0] * e[k][0] + e[k][2] * e[k][2]);
    }
    t.beyond[0] = t.beyond[1] = 0;
    t.beyond[2] = std::numeric_limits<double>::infinity();
    const bool isTame = nLength > 0 && std::abs(ny) >= nLength / 2 && h >= rayLimit / 1024;
    if (!isTame) return;
    for (int k = 0; k < 3; ++k)
        if (std::abs(ny) / flat[k] < h / 4) return;
    const int k = static_cast<int>(std::max_element(flat, flat + 3) - flat);
    const double height = std::abs(ny) / flat[k];
    // Outward in x and z: away from the third corner.
    double ux = e[k][2] / flat[k], uz = -e[k][0] / flat[k];
    const btVector3& from = c[k];
    const btVector3& third = c[(k + 2) % 3];
    if (ux * (double{third.x()} - from.x()) + uz * (double{third.z()} - from.z()) > 0) {
        ux = -ux;
        uz = -uz;
    }
    t.beyond[0] = ux;
    t.beyond[1] = uz;
    t.beyond[2] = ux * from.x() + uz * from.z() + height / 16 + rayLimit / 1024;
}

// When a plain vertical ray's box test (btRayAabb2) is its y slab alone, and why.
//
// A plain ray's direction has inverses L = BT_LARGE_FLOAT (1e18) in x and z and sign 0 there; the test
// makes tmin = fl(fl(x0 - x) L), tmax = fl(fl(x1 - x) L) from the box's x bounds, ty0 = fl(fl(y[s] - sy) iy)
// and ty1 = fl(fl(y[1 - s] - sy) iy) from its y bounds, and z's like x's. A plain ray's dy = ty - sy has a
// square that is a normal float (at least SIMD_EPSILON^2, the set-up's check) and, for a ray within S
// (rayLimit) with S below 1e18, finite: so y = dy (1 / sqrt(dy dy)) is +-1 to a few float steps, and
// |iy| = |1 / y| <= 2. With B the largest coordinate of any box, |ty0| and |ty1| are at most (B + S) (1 + u) 2 (1 + u)
// < T = 2.25 (B + S). For a column with x >= x0 + m/2 and x <= x1 - m/2, m = T 2^-40, the differences round to at
// most -m/4 and at least m/4 (rounding keeps order), and times L to beyond -T and T by a factor of 1e5: so
// tmin < ty1 and ty0 < tmax, the test goes on with ty0 and ty1 for its entry and exit, and z, likewise,
// changes neither. What is left is ty0 < lambdaMax and ty1 > 0, with the same floats as the test makes.
// The bounds here are x0 + m and x1 - m in double (|x0| <= B, so rounded by far less than m / 2), then to
// the float inward; a bound past the largest float, or a box narrower than 2m, lets no column through,
// which only sends the ray to the full test; so does a mesh with S at 1e18 or more, whose bounds let none.
void MakeInside(MeshRayGrid::Triangle& t, double boundsLargest, double rayLimit) {
    const double m = 2.25 * (boundsLargest + rayLimit) * 0x1p-40;
    constexpr btScalar kInfinity = std::numeric_limits<btScalar>::infinity();
    if (!(rayLimit < 1e18)) {
        t.inside[0] = t.inside[2] = kInfinity;
        t.inside[1] = t.inside[3] = -kInfinity;
        return;
    }
    for (int a = 0; a < 2; ++a) {
        const double low = double{t.bounds[0][2 * a]} + m, high = double{t.bounds[1][2 * a]} - m;
        btScalar lowFloat = static_cast<btScalar>(low), highFloat = static_cast<btScalar>(high);
        if (double{lowFloat} < low) lowFloat = std::nextafter(lowFloat, kInfinity);
        if (double{highFloat} > high) highFloat = std::nextafter(highFloat, -kInfinity);
        t.inside[2 * a] = lowFloat;
        t.inside[2 * a + 1] = highFloat;
    }
}

// When a near plain ray downwards passes every triangle's y slab, and why.
//
// With u = 2^-24 and S = rayLimit + the boxes' largest coordinate (the ray's ends lie within rayLimit: it is
// near), the unturned set-up of a ray from sy down to ty, D = sy - ty > 0, makes dy = fl(ty - sy) =
// -D (1 + e1); y = fl(dy fl(1 / fl(sqrt(fl(dy dy))))) = -(1 + e) with |e| < 4u; iy = fl(1 / y) = -(1 + e')
// with |e'| < 5.1u; and lambdaMax = fl(fl(+0 + fl(y dy)) + +0) = fl(y dy) (a sum with +0 of a number that is
// not zero is that number) = D (1 + e''), |e''| < 6.1u. The y slab of a box from b0 to b1 takes
// entry = fl(fl(b1 - sy) iy) and exit = fl(fl(b0 - sy) iy) (the sign of iy picks b1 for the entry) and
// passes when entry < lambdaMax and exit > 0.
//  - With b0 <= sy - m (m below), b0 - sy rounds to at most -m (1 - u), a normal float, and times iy to a
//    positive one: exit > 0.
//  - With b1 >= ty + m: where b1 >= sy, b1 - sy rounds to a number not negative and entry is not positive,
//    below lambdaMax, which is positive. Elsewhere entry <= (sy - b1)(1 + 7.2u) <= (D - m)(1 + 7.2u), which
//    is below D (1 - 6.1u) once m > 13.3u D / (1 + 7.2u), so for m > 26.6u S (D is at most 2S).
// m = 2^-16 S, eight times that. So a ray from at least the largest b0 plus m down to at most the smallest
// b1 less m passes every box's y slab: those two bounds, rounded outwards to floats, are the grid's
// spanAbove and spanBelow. A mesh with S at 1e18 or more, or without finite bounds, keeps infinities,
// which no near ray passes.
void MakeSpan(MeshRayGrid& grid, double boundsLargest) {
    constexpr btScalar kInfinity = std::numeric_limits<btScalar>::infinity();
    grid.spanAbove = kInfinity;
    grid.spanBelow = -kInfinity;
    const double bound = grid.rayLimit + boundsLargest;
    if (!(bound < 1e18) || grid.ranked.empty()) return;
    double highestLow = -std::numeric_limits<double>::infinity(), lowestHigh = std::numeric_limits<double>::infinity();
    for (const btQuantizedBvhNode& leaf : grid.ranked) {
        const btVector3* bounds = grid.triangles[static_cast<size_t>(leaf.getTriangleIndex())].bounds;
        highestLow = std::max(highestLow, double{bounds[0].y()});
        lowestHigh = std::min(lowestHigh, double{bounds[1].y()});
    }
    if (!(std::isfinite(highestLow) && std::isfinite(lowestHigh))) return;
    const double m = bound * 0x1p-16;
    const double above = highestLow + m, below = lowestHigh - m;
    btScalar aboveFloat = static_cast<btScalar>(above), belowFloat = static_cast<btScalar>(below);
    if (double{aboveFloat} < above) aboveFloat = std::nextafter(aboveFloat, kInfinity);
    if (double{belowFloat} > below) belowFloat = std::nextafter(belowFloat, -kInfinity);
    grid.spanAbove = aboveFloat;
    grid.spanBelow = belowFloat;
}

// How far from a slanted ray's segment a leaf's box can lie and still pass the walk's box test
// (btRayAabb2), and why.
//
// The walk, in float: D = t - s, d = D * (1 / sqrt(D.D)) (safeNormalize), lambdaMax = d.(t - s), per axis
// inv = 1 / d (BT_LARGE_FLOAT for a zero d); the box passes when the slab entries and exits,
// fl(fl(B - s) inv) for its near and far bound B on each axis, have max entry <= min exit, max entry <
// lambdaMax and min exit > 0. With u = 2^-24, S bounding every coordinate of s, t and the boxes (the
// larger of rayLimit, beyond which CastSlantedRay turns rays away, and the boxes' largest), and |inv| at
// most BT_LARGE_FLOAT (CastSlantedRay turns away rays with a tinier non-zero d; then no product is
// infinite and none a NaN):
//  - A box that passes has a tau in [0, lambdaMax) with entry <= tau <= exit on every axis: tau = the max
//    entry if that is not negative, else 0 (below the min exit, which is positive; lambdaMax is too).
//  - On an axis with d != 0, entry = (B - s) / d (1 + e), |e| <= 3.01u, so B - s <= tau d + 3.01u |B - s|:
//    the point P = s + tau d (exact, from the floats s and d) is within 6.1u S of the box on that axis.
//    With d = 0 the entry is (B - s) 1e18 rounded, and entry <= tau < 4 S gives B - s < 4e-18 S; the
//    exit >= 0 gives B >= s: P = s is within that of the box.
//  - d = (t - s) r (1 + e'), |e'| <= 2.01u, with r the float 1 / |D|, and lambdaMax r < 1 + 20u. So
//    P = s + f (t - s) + f e' (t - s) for f = tau r in [0, 1 + 20u): within 45u S of the point of the
//    exact segment at min(f, 1).
// So some point of the exact segment from s to t lies within 52u S of the box on every axis at once; the
// blocks take 1024u S (SlantedReach), and a little more for their own arithmetic in double.
double SlantedReach(double bound) {
    return bound * 0x1p-14;
}

// Slack for the blocks' arithmetic in double: far above its rounding, far below the reach.
double BlockSlack(double bound) {
    return bound * 0x1p-30;
}

constexpr double kLeavesPerBlock = 12.0;

// The block column (or row) of coordinate v: the floor of its distance from the blocks' start in widths,
// kept to the blocks there are (truncation is the floor there, and needs no call).
[[gnu::always_inline]] inline int BlockOf(double v, double origin, double inverseWidth, int count) {
    const double q = (v - origin) * inverseWidth;
    return q > 0.0 ? static_cast<int>(std::min(q, count - 1.0)) : 0;
}

void BuildBlocks(MeshRayGrid& grid) {
    MeshRayGrid::Blocks& b = grid.blocks;
    // S: the rays' ends lie within rayLimit, and so, but for a degenerate mesh, do the boxes.
    double bound = grid.rayLimit;
    for (const btQuantizedBvhNode& leaf : grid.ranked)
        for (const btVector3& corner : grid.triangles[static_cast<size_t>(leaf.getTriangleIndex())].bounds)
            for (int a = 0; a < 3; ++a)
                bound = std::max(bound, std::abs(double{corner[a]}));
    const double reach = SlantedReach(bound) + 2 * BlockSlack(bound);
    double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double hi[2] = {-lo[0], -lo[1]};
    for (const btQuantizedBvhNode& leaf : grid.ranked) {
        const btVector3* bounds = grid.triangles[static_cast<size_t>(leaf.getTriangleIndex())].bounds;
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], double{bounds[0][2 * a]} - reach);
            hi[a] = std::max(hi[a], double{bounds[1][2 * a]} + reach);
        }
    }
    if (grid.ranked.empty() || !(hi[0] > lo[0]) || !(hi[1] > lo[1])) return;
    const double spanX = hi[0] - lo[0], spanZ = hi[1] - lo[1];
    b.width = std::sqrt(spanX * spanZ * kLeavesPerBlock / static_cast<double>(grid.ranked.size()));
    b.countX = std::clamp(static_cast<int>(std::ceil(spanX / b.width)), 1, 4096);
    b.countZ = std::clamp(static_cast<int>(std::ceil(spanZ / b.width)), 1, 4096);
    b.width = std::max(spanX / b.countX, spanZ / b.countZ);
    b.inverseWidth = 1.0 / b.width;
    b.x0 = lo[0];
    b.z0 = lo[1];
    b.reach = reach;
    b.slack = BlockSlack(bound);
    const size_t blockCount = static_cast<size_t>(b.countX) * b.countZ;
    b.start.assign(blockCount + 1, 0);
    b.low.assign(blockCount, std::numeric_limits<double>::infinity());
    b.high.assign(blockCount, -std::numeric_limits<double>::infinity());
    auto column = [&](double v, double origin, int count) {
        return BlockOf(v, origin, b.inverseWidth, count);
    };
    auto forEachBlock = [&](const btVector3* bounds, auto&& visit) {
        const int i0 = column(bounds[0].x() - reach, b.x0, b.countX),
                  i1 = column(bounds[1].x() + reach, b.x0, b.countX);
        const int k0 = column(bounds[0].z() - reach, b.z0, b.countZ),
                  k1 = column(bounds[1].z() + reach, b.z0, b.countZ);
        for (int k = k0; k <= k1; ++k)
            for (int i = i0; i <= i1; ++i)
                visit(static_cast<size_t>(i) + static_cast<size_t>(k) * b.countX);
    };
    auto boundsOf = [&](const btQuantizedBvhNode& leaf) {
        return grid.triangles[static_cast<size_t>(leaf.getTriangleIndex())].bounds;
    };
    for (const btQuantizedBvhNode& leaf : grid.ranked) {
        const btVector3* bounds = boundsOf(leaf);
        forEachBlock(bounds, [&](size_t block) {
            ++b.start[block + 1];
            b.low[block] = std::min(b.low[block], double{bounds[0].y()} - reach);
            b.high[block] = std::max(b.high[block], double{bounds[1].y()} + reach);
        });
    }
    for (size_t block = 1; block < b.start.size(); ++block)
        b.start[block] += b.start[block - 1];
    b.entries.resize(b.start.back());
    std::vector<uint32_t> fill(b.start.begin(), b.start.end() - 1);
    for (size_t rank = 0; rank < grid.ranked.size(); ++rank) {
        const btVector3* bounds = boundsOf(grid.ranked[rank]);
        const MeshRayGrid::Blocks::Entry entry{double{bounds[0].y()} - reach, double{bounds[1].y()} + reach,
                                               double{bounds[0].x()} - reach, double{bounds[1].x()} + reach,
                                               double{bounds[0].z()} - reach, double{bounds[1].z()} + reach,
                                               static_cast<uint32_t>(rank)};
        forEachBlock(bounds, [&](size_t block) { b.entries[fill[block]++] = entry; });
    }
}

// Floats in the order they compare in, for a search over them: -inf first, +inf last, -0 just before +0
// and NaNs outside.
static_assert(sizeof(btScalar) == sizeof(uint32_t));
uint32_t FloatKey(btScalar v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}
btScalar KeyFloat(uint32_t key) {
    return std::bit_cast<btScalar>((key & 0x80000000u) != 0 ? key & 0x7fffffffu : ~key);
}

// For `holds` that holds at -inf and not at +inf, and from -inf up to some float and nowhere beyond: the
// order key (FloatKey) of that last float.
template <typename Holds>
uint32_t LastKeyWhere(Holds&& holds) {
    constexpr btScalar kInfinity = std::numeric_limits<btScalar>::infinity();
    uint32_t lo = FloatKey(-kInfinity), hi = FloatKey(kInfinity);
    while (hi - lo > 1) {
        const uint32_t middle = lo + (hi - lo) / 2;
        (holds(KeyFloat(middle)) ? lo : hi) = middle;
    }
    return lo;
}

// For `holds` that holds from -inf up to some float and nowhere beyond: that float (+inf when it holds
// everywhere; -inf when nowhere, which no finite float passes).
template <typename Holds>
btScalar LastWhere(Holds&& holds) {
    constexpr btScalar kInfinity = std::numeric_limits<btScalar>::infinity();
    if (holds(kInfinity)) return kInfinity;
    if (!holds(-kInfinity)) return -kInfinity;
    return KeyFloat(LastKeyWhere(holds));
}

// For `holds` that holds from some float up to +inf and nowhere before: that float (+inf when it holds
// nowhere else, -inf when everywhere). It is the one after the last float where it does not hold.
template <typename Holds>
btScalar FirstWhere(Holds&& holds) {
    constexpr btScalar kInfinity = std::numeric_limits<btScalar>::infinity();
    if (holds(-kInfinity)) return -kInfinity;
    if (!holds(kInfinity)) return kInfinity;
    return KeyFloat(LastKeyWhere([&](btScalar x) { return !holds(x); }) + 1);
}

// The plain cells' column (or row) of a coordinate, in float: each step keeps order (the subtraction, the
// product by a positive factor, the clamp to [0, last], truncating a value that is not negative), for
// infinities too, so the cells an entry is listed in from its low ends to its high ones hold every ray
// whose floats lie between. Which cell a float falls in is the build's choice, made once, as the rays make
// it.
[[gnu::always_inline]] inline int PlainCellOf(btScalar v, btScalar origin, btScalar inverseWidth, btScalar last) {
    return static_cast<int>(std::min(std::max((v - origin) * inverseWidth, btScalar(0)), last));
}

// A plain vertical ray at (x, z) from sy to ty has the quantized box (QuantizedLow(x), min(sy, ty) low,
// QuantizedLow(z)) to (QuantizedHigh(x), max(sy, ty) high, QuantizedHigh(z)), and the walk's test passes
// a leaf when each of the ray's low bounds is at most the leaf's high one and each high bound at least
// the leaf's low one. Every step from a float to its bound keeps order (the clamp, the subtraction, the
// product by a positive scale, a truncation of a value that is not negative, the masks), as long as
// v + 1 never reaches 65536 and wraps round, checked here on the largest value the clamp lets through;
// so "QuantizedLow(v) <= high" holds for every v up to one float and for none beyond, and "QuantizedHigh(v)
// >= low" from one float on. The entry keeps those floats, and compares the ray's floats with them: the
// same answer for every plain ray, with the quantized box never made.
void BuildPlainCells(MeshRayGrid& grid) {
    MeshRayGrid::PlainCells& cells = grid.plain;
    constexpr btScalar kInfinity = std::numeric_limits<btScalar>::infinity();
    for (int a = 0; a < 3; ++a)
        if (!(grid.quantization[a] > 0) || !(grid.treeMin[a] <= grid.treeMax[a]) ||
            !(QuantizedScaled(grid, a, kInfinity) + btScalar(1.) < btScalar(65536.)) ||
            !(QuantizedScaled(grid, a, -kInfinity) >= 0))
            return;
    if (grid.ranked.empty() || grid.ranked.size() > std::numeric_limits<uint16_t>::max()) return;
    // By axis and quantized value, the floats found so far (NaN: not yet).
    constexpr btScalar kUnknown = std::numeric_limits<btScalar>::quiet_NaN();
    std::vector<btScalar> lastLow(3 * 65536, kUnknown), firstHigh(3 * 65536, kUnknown);
    auto upTo = [&](int a, unsigned short high) {
        btScalar& v = lastLow[static_cast<size_t>(a) * 65536 + high];
        if (std::isnan(v)) v = LastWhere([&](btScalar x) { return QuantizedLow(grid, a, x) <= high; });
        return v;
    };
    auto from = [&](int a, unsigned short low) {
        btScalar& v = firstHigh[static_cast<size_t>(a) * 65536 + low];
        if (std::isnan(v)) v = FirstWhere([&](btScalar x) { return QuantizedHigh(grid, a, x) >= low; });
        return v;
    };
    std::vector<MeshRayGrid::PlainCells::Entry> made;
    made.reserve(grid.ranked.size());
    double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double hi[2] = {-lo[0], -lo[1]};
    for (const btQuantizedBvhNode& leaf : grid.ranked) {
        const unsigned short *low = leaf.m_quantizedAabbMin, *high = leaf.m_quantizedAabbMax;
        const uint32_t triangle = static_cast<uint32_t>(leaf.getTriangleIndex());
        const double* beyond = grid.triangles[triangle].beyond;
        const MeshRayGrid::PlainCells::Entry entry{from(0, low[0]), upTo(0, high[0]), from(2, low[2]),
                                                   upTo(2, high[2]), from(1, low[1]), upTo(1, high[1]),
                                                   triangle, {beyond[0], beyond[1], beyond[2]}};
        made.push_back(entry);
        // Where the leaves are, for the cells' size only (any size lists every leaf wherever it is met).
        const btVector3* bounds = grid.triangles[entry.triangle].bounds;
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], double{bounds[0][2 * a]});
            hi[a] = std::max(hi[a], double{bounds[1][2 * a]});
        }
    }
    if (!(hi[0] > lo[0]) || !(hi[1] > lo[1])) return;
    const double spanX = hi[0] - lo[0], spanZ = hi[1] - lo[1];
    double width = std::sqrt(spanX * spanZ / (kPlainCellsPerLeaf * static_cast<double>(made.size())));
    cells.countX = std::clamp(static_cast<int>(std::ceil(spanX / width)), 1, 4096);
    cells.countZ = std::clamp(static_cast<int>(std::ceil(spanZ / width)), 1, 4096);
    width = std::max(spanX / cells.countX, spanZ / cells.countZ);
    // Any positive factor and any start serve (see PlainCellOf): these are the nearest floats.
    cells.inverseWidth = static_cast<btScalar>(1.0 / width);
    cells.x0 = static_cast<btScalar>(lo[0]);
    cells.z0 = static_cast<btScalar>(lo[1]);
    cells.lastX = static_cast<btScalar>(cells.countX - 1);
    cells.lastZ = static_cast<btScalar>(cells.countZ - 1);
    if (!(cells.inverseWidth > 0) || !std::isfinite(cells.inverseWidth)) {
        cells = MeshRayGrid::PlainCells{};
        return;
    }
    // A column's cell keeps order (PlainCellOf), so each cell's floats run from one float to another.
    auto cellFloats = [&](int count, btScalar origin, btScalar last, std::vector<btScalar>& low,
                          std::vector<btScalar>& high) {
        low.resize(static_cast<size_t>(count));
        high.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            low[i] = FirstWhere([&](btScalar v) { return PlainCellOf(v, origin, cells.inverseWidth, last) >= i; });
            high[i] = LastWhere([&](btScalar v) { return PlainCellOf(v, origin, cells.inverseWidth, last) <= i; });
        }
    };
    std::vector<btScalar> lowX, highX, lowZ, highZ;
    cellFloats(cells.countX, cells.x0, cells.lastX, lowX, highX);
    cellFloats(cells.countZ, cells.z0, cells.lastZ, lowZ, highZ);
    // A ray's cell is PlainCellOf its x and z, which keeps order: an entry whose spans hold them lies in the
    // cells from PlainCellOf its low ends to PlainCellOf its high ones. An entry no x or no z passes is left
    // out.
    //
    // Each such cell is visited with whether its near list holds the entry too. The beyond test's sum,
    // made as the rays make it, grows with x where beyond[0] is positive and falls where it is negative
    // (each rounding keeps order), and likewise in z: so it turns the leaf away at every near column of
    // the cell within the leaf's spans when it does at the corner of those columns where the sum is least.
    // A cell no near column of which the spans let through lists the leaf not. That corner's x depends on
    // the cell's column alone and its z on its row, so each is found once for the entry (once in each pass
    // below: keeping the pass's answers for the next cost more than finding them again).
    const btScalar limit = grid.rayLimitFloat;
    std::vector<btScalar> cornerX, cornerZ;
    std::vector<char> isColumnNear, isRowNear;
    auto forEachCell = [&](const MeshRayGrid::PlainCells::Entry& e, auto&& visit) {
        if (!(e.lowX <= e.highX) || !(e.lowZ <= e.highZ)) return;
        const int i0 = PlainCellOf(e.lowX, cells.x0, cells.inverseWidth, cells.lastX),
                  i1 = PlainCellOf(e.highX, cells.x0, cells.inverseWidth, cells.lastX);
        const int k0 = PlainCellOf(e.lowZ, cells.z0, cells.inverseWidth, cells.lastZ),
                  k1 = PlainCellOf(e.highZ, cells.z0, cells.inverseWidth, cells.lastZ);
        const double* beyond = e.beyond;
        auto corners = [&](int first, int last, btScalar low, btScalar high,
                           const std::vector<btScalar>& cellLow, const std::vector<btScalar>& cellHigh,
                           bool isLowEnd, std::vector<btScalar>& corner, std::vector<char>& isNear) {
            corner.resize(static_cast<size_t>(last - first + 1));
            isNear.resize(corner.size());
            for (int n = first; n <= last; ++n) {
                const btScalar from = std::max({low, cellLow[n], -limit}),
                               to = std::min({high, cellHigh[n], limit});
                isNear[n - first] = from <= to;
                corner[n - first] = isLowEnd ? from : to;
            }
        };
        corners(i0, i1, e.lowX, e.highX, lowX, highX, beyond[0] > 0, cornerX, isColumnNear);
        corners(k0, k1, e.lowZ, e.highZ, lowZ, highZ, beyond[1] > 0, cornerZ, isRowNear);
        for (int k = k0; k <= k1; ++k)
            for (int i = i0; i <= i1; ++i) {
                const btScalar columnX = cornerX[i - i0], columnZ = cornerZ[k - k0];
                visit(static_cast<size_t>(i) + static_cast<size_t>(k) * cells.countX,
                      isColumnNear[i - i0] && isRowNear[k - k0] &&
                          !IsBeyond(columnX, columnZ, beyond));
            }
    };
    const size_t cellCount = static_cast<size_t>(cells.countX) * cells.countZ;
    cells.start.assign(cellCount + 1, 0);
    cells.nearCells.assign(cellCount, {});
    for (const auto& e : made)
        forEachCell(e, [&](size_t cell, bool isNear) {
            ++cells.start[cell + 1];
            cells.nearCells[cell].count += isNear;
        });
    for (size_t cell = 1; cell < cells.start.size(); ++cell)
        cells.start[cell] += cells.start[cell - 1];
    cells.ranks.resize(cells.start.back());
    // Near lists of more than three go one after another in the cells' order. `nearFill` is where a cell's
    // next near entry goes: into nearMore from the list's start for those, into the cell's own ranks else.
    std::vector<uint32_t> nearFill(cellCount);
    size_t nearTotal = 0;
    for (size_t cell = 0; cell < cellCount; ++cell) {
        MeshRayGrid::PlainCells::NearCell& near = cells.nearCells[cell];
        if (near.count <= 3) continue;
        if (nearTotal > std::numeric_limits<uint32_t>::max() - near.count) {
            cells = MeshRayGrid::PlainCells{};
            return;
        }
        nearFill[cell] = static_cast<uint32_t>(nearTotal);
        near.ranks[1] = static_cast<uint16_t>(nearTotal & 0xFFFF);
        near.ranks[2] = static_cast<uint16_t>(nearTotal >> 16);
        nearTotal += near.count;
    }
    cells.nearMore.resize(nearTotal);
    std::vector<uint32_t> fill(cells.start.begin(), cells.start.end() - 1);
    // In the tree's order, so that ties between triangles go the same way.
    for (size_t rank = 0; rank < made.size(); ++rank)
        forEachCell(made[rank], [&](size_t cell, bool isNear) {
            cells.ranks[fill[cell]++] = static_cast<uint32_t>(rank);
            if (!isNear) return;
            MeshRayGrid::PlainCells::NearCell& near = cells.nearCells[cell];
            if (near.count <= 3)
                near.ranks[nearFill[cell]++] = static_cast<uint16_t>(rank);
            else
                cells.nearMore[nearFill[cell]++] = static_cast<uint16_t>(rank);
        });
    cells.leaves = std::move(made);
}

// The triangles of the leaves that pass the walk's quantized test for a plain vertical ray at (x, z) from
// sy to ty, in the tree's order, each handed to `visit`: the ray's floats compared with each leaf's (see
// BuildPlainCells). x and z turn most of a cell's entries away, and the ray's y mostly spans them all.
// `isSpanning`: the ray's y is known to pass every entry's (a ray from at least every lowY down to at most
// every highY: the grid's span).
// `isNearList`: a near ray's, whose visit turns away what the beyond test does, takes the near lists.
template <bool isNearList = false, typename Visit>
[[gnu::always_inline]] inline void ForEachPlainLeaf(const MeshRayGrid::PlainCells& plain, btScalar x, btScalar z,
                                                    btScalar sy, btScalar ty, Visit&& visit, bool isSpanning = false) {
    const btScalar yLow = std::min(sy, ty), yHigh = std::max(sy, ty);
    const size_t cell = static_cast<size_t>(PlainCellOf(x, plain.x0, plain.inverseWidth, plain.lastX)) +
                        static_cast<size_t>(PlainCellOf(z, plain.z0, plain.inverseWidth, plain.lastZ)) *
                            static_cast<size_t>(plain.countX);
    auto each = [&](uint32_t rank) __attribute__((always_inline)) {
        const MeshRayGrid::PlainCells::Entry& e = plain.leaves[rank];
        if (x < e.lowX || x > e.highX || z < e.lowZ || z > e.highZ ||
            (!isSpanning && (yHigh < e.lowY || yLow > e.highY)))
            return;
        visit(static_cast<int>(e.triangle), e.beyond);
    };
    if constexpr (isNearList) {
        const MeshRayGrid::PlainCells::NearCell& near = plain.nearCells[cell];
        const uint16_t* ranks = near.List(plain.nearMore);
        for (uint32_t n = 0, end = near.count; n < end; ++n)
            each(ranks[n]);
    } else {
        for (uint32_t n = plain.start[cell], end = plain.start[cell + 1]; n < end; ++n)
            each(plain.ranks[n]);
    }
}

} // namespace

bool PlainLeaves(const MeshRayGrid& grid, btScalar x, btScalar z, btScalar sy, btScalar ty,
                 std::vector<int>& triangles, bool isNear) {
    triangles.clear();
    if (grid.plain.countX == 0) return false;
    auto visit = [&](int triangle, const double*) { triangles.push_back(triangle); };
    if (isNear)
        ForEachPlainLeaf<true>(grid.plain, x, z, sy, ty, visit);
    else
        ForEachPlainLeaf(grid.plain, x, z, sy, ty, visit);
    return true;
}

void MeshRayGrid::Build(btBvhTriangleMeshShape& shape) {
    *this = MeshRayGrid{};
    btOptimizedBvh* bvh = shape.getOptimizedBvh();
    if (!bvh || !bvh->isQuantized()) return;
    const QuantizedNodeArray& nodes = bvh->getQuantizedNodeArray();
    if (nodes.size() == 0) return;
    // The walk runs over the root's subtree, which is the whole tree.
    const int count = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    if (count < 1 || count > nodes.size()) return;
    const btStridingMeshInterface* data = shape.getMeshInterface();
    if (!data || data->getNumSubParts() != 1) return;
    const unsigned char* vertices;
    int vertexCount, stride, indexStride, triangleCount = 0;
    PHY_ScalarType type, indexType;
    const unsigned char* indices;
    data->getLockedReadOnlyVertexIndexBase(&vertices, vertexCount, type, stride, &indices, indexStride,
                                           triangleCount, indexType, 0);
    data->unLockReadOnlyVertexBase(0);
    if (type != PHY_FLOAT || indexType != PHY_INTEGER) return;

    // Each node within its parent's box, and the span of the leaves in x and z.
    std::vector<std::pair<int, int>> open; // an open internal node and the end of its subtree
    int lo[2] = {kQuantizedTop, kQuantizedTop}, hi[2] = {0, 0};
    int leafCount = 0;
    std::vector<bool> isSeen(static_cast<size_t>(triangleCount), false);
    for (int i = 0; i < count; ++i) {
        const btQuantizedBvhNode& node = nodes[i];
        while (!open.empty() && i >= open.back().second)
            open.pop_back();
        if (!open.empty() && !Contains(nodes[open.back().first], node)) return;
        if (node.isLeafNode()) {
            if (node.getPartId() != 0 || node.getTriangleIndex() >= triangleCount) return;
            // One leaf a triangle, so that a triangle's index names its box.
            if (isSeen[static_cast<size_t>(node.getTriangleIndex())]) return;
            isSeen[static_cast<size_t>(node.getTriangleIndex())] = true;
            ++leafCount;
            for (int a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], int{node.m_quantizedAabbMin[2 * a]});
                hi[a] = std::max(hi[a], int{node.m_quantizedAabbMax[2 * a]});
            }
        } else {
            const int end = i + node.getEscapeIndex();
            if (end <= i + 1 || end > (open.empty() ? count : open.back().second)) return;
            open.emplace_back(i, end);
        }
    }
    if (leafCount == 0 || hi[0] < lo[0] || hi[1] < lo[1]) return;

    // Square cells in quantized units, a few to a leaf: a ray's cell then holds little more than the
    // leaves over its column.
    const double spanX = hi[0] - lo[0] + 1, spanZ = hi[1] - lo[1] + 1;
    const int cellWidth =
        std::max(1, static_cast<int>(std::ceil(std::sqrt(spanX * spanZ / (kCellsPerLeaf * leafCount)))));
    Axis x{lo[0], cellWidth, std::max(1, static_cast<int>(std::ceil(spanX / cellWidth)))};
    Axis z{lo[1], cellWidth, std::max(1, static_cast<int>(std::ceil(spanZ / cellWidth)))};

    std::vector<uint32_t> cellStart(static_cast<size_t>(x.cells) * z.cells + 1, 0);
    auto forEachCell = [&](const btQuantizedBvhNode& node, auto&& visit) {
        const auto [x0, x1] = x.CellsOf(node.m_quantizedAabbMin[0], node.m_quantizedAabbMax[0]);
        const auto [z0, z1] = z.CellsOf(node.m_quantizedAabbMin[2], node.m_quantizedAabbMax[2]);
        for (int k = z0; k <= z1; ++k)
            for (int i = x0; i <= x1; ++i)
                visit(static_cast<size_t>(i) + static_cast<size_t>(k) * x.cells);
    };
    std::vector<Triangle> records(static_cast<size_t>(triangleCount));
    double largest = 0;
    const btVector3& meshScaling = data->getScaling();
    for (int i = 0; i < count; ++i)
        if (const btQuantizedBvhNode& node = nodes[i]; node.isLeafNode()) {
            forEachCell(node, [&](size_t cell) { ++cellStart[cell + 1]; });
            const int triangleIndex = node.getTriangleIndex();
            Triangle& record = records[static_cast<size_t>(triangleIndex)];
            record.bounds[0] = bvh->unQuantize(node.m_quantizedAabbMin);
            record.bounds[1] = bvh->unQuantize(node.m_quantizedAabbMax);
            // The corners as the node callback reads them, from the same bytes: its index triple, each
            // vertex's three floats times the scaling.
            const unsigned char* triple = indices + static_cast<size_t>(triangleIndex) * indexStride;
            const auto* corners = reinterpret_cast<const int*>(triple);
            for (int j = 2; j >= 0; --j) {
                if (corners[j] < 0 || corners[j] >= vertexCount) return;
                const unsigned char* vertex = vertices + static_cast<size_t>(corners[j]) * stride;
                const auto* v = reinterpret_cast<const float*>(vertex);
                record.corners[j] = btVector3(v[0] * meshScaling.getX(), v[1] * meshScaling.getY(),
                                              v[2] * meshScaling.getZ());
                for (int a = 0; a < 3; ++a)
                    largest = std::max(largest, std::abs(double{record.corners[j][a]}));
            }
        }
    for (size_t c = 1; c < cellStart.size(); ++c)
        cellStart[c] += cellStart[c - 1];
    std::vector<btQuantizedBvhNode> cellLeaves(cellStart.back());
    std::vector<uint32_t> fill(cellStart.begin(), cellStart.end() - 1);
    // In node order, the order of Bullet's walk, so that ties between triangles go the same way.
    for (int i = 0; i < count; ++i)
        if (nodes[i].isLeafNode())
            forEachCell(nodes[i], [&](size_t cell) { cellLeaves[fill[cell]++] = nodes[i]; });

    tree = bvh;
    cellsX = x.cells;
    cellsZ = z.cells;
    baseX = x.base;
    baseZ = z.base;
    width = cellWidth;
    start = std::move(cellStart);
    leaves = std::move(cellLeaves);
    triangles = std::move(records);
    rayLimit = 2 * largest + 1;
    rayLimitFloat = static_cast<btScalar>(rayLimit);
    if (double{rayLimitFloat} > rayLimit) rayLimitFloat = std::nextafter(rayLimitFloat, btScalar(0));
    treeMin = bvh->*TreeQuantization::Min();
    treeMax = bvh->*TreeQuantization::Max();
    quantization = bvh->*TreeQuantization::Scale();
    double boundsLargest = 0;
    for (const Triangle& record : triangles)
        for (const btVector3& corner : record.bounds)
            for (int a = 0; a < 3; ++a)
                boundsLargest = std::max(boundsLargest, std::abs(double{corner[a]}));
    for (Triangle& record : triangles) {
        MakeBeyond(record, rayLimit);
        MakeInside(record, boundsLargest, rayLimit);
        record.plane = MakeTrianglePlane(record.corners);
    }
    ranked.reserve(static_cast<size_t>(leafCount));
    for (int i = 0; i < count; ++i)
        if (nodes[i].isLeafNode()) ranked.push_back(nodes[i]);
    MakeSpan(*this, boundsLargest);
    BuildBlocks(*this);
    BuildPlainCells(*this);
    // The span holds the plain cells' y too: a ray down from every entry's lowY to every entry's highY passes
    // each entry's y test.
    for (const PlainCells::Entry& e : plain.leaves) {
        spanAbove = std::max(spanAbove, e.lowY);
        spanBelow = std::min(spanBelow, e.highY);
    }
    // Room for the first scale's kept normals now, so that the rays' first use takes none.
    keptNormals[0].normals.reserve(3 * triangles.size());
}

float* MeshRayGrid::KeepScale(const uint32_t* bits) const {
    KeptNormals* kept = nullptr;
    for (KeptNormals& k : keptNormals)
        if (!k.isUsed) {
            kept = &k;
            break;
        }
    if (!kept) {
        kept = &keptNormals[keptNext];
        keptNext = (keptNext + 1) % keptNormals.size();
    }
    kept->isUsed = true;
    std::copy(bits, bits + 3, kept->scale);
    kept->normals.assign(3 * triangles.size(), std::numeric_limits<float>::quiet_NaN());
    return kept->normals.data();
}

// On an unturned mesh (the collider's rotation (1, +-0, +-0, +-0)) the object's basis and its inverse are
// ones on the diagonal and +-0 elsewhere, so each coordinate of `worldToObject * p` is
// ((p_a + 0 p_b) + 0 p_c) + o_a. With every coordinate of p finite the products are zeros, and adding zeros
// to p_a changes nothing unless p_a is itself a zero; then the sum is some zero, and adding o_a gives
// o_a, as p_a + o_a does, unless o_a is a zero too. So wherever p_a + o_a is not zero (and p is finite),
// it is the full transform's float, and the same division by the scale gives the same quotient. Checked
// on the quotients: a finite quotient by a finite scale has a finite dividend, so finite p_a and o_a, and
// one that is not zero has a dividend that is not zero (an infinite or NaN scale leaves a zero or a NaN,
// which fails the check).
//
// Then the direction: equal finite floats differ by +0, so it is (+0, dy, +0), and its squared length
// (+0 + dy dy) + +0 is dy dy; normalised by one over its root, x and z stay +0 and take BT_LARGE_FLOAT
// for inverses, and its dot with the ray is (+0 + y dy) + +0. A ray too short to normalise, where
// safeNormalize falls back to (1, 0, 0), and any ray the check turns away take the full set-up.
namespace {

// Less one, the magnitude's bits of a float that is finite and not zero lie below those of the largest
// float; zero wraps round to the top.
uint32_t PlainBits(btScalar v) {
    return (std::bit_cast<uint32_t>(v) & 0x7fffffffu) - 1u;
}
constexpr uint32_t kPlainBound = 0x7f7fffffu;

// The unturned set-up's end, for a ray from (x, sy, z) to (x, ty, z) in the mesh's frame, all four neither
// zeros nor NaNs; false when the ray is too short to normalise (the full set-up then takes it).
[[gnu::always_inline]] inline bool SetUpUnturned(btScalar x, btScalar sy, btScalar z, btScalar ty,
                                                 VerticalRay& ray) {
    const btScalar dy = ty - sy;
    const btScalar lengthSquared = dy * dy;
    if (!(lengthSquared >= SIMD_EPSILON * SIMD_EPSILON)) return false;
    ray.source.setValue(x, sy, z);
    ray.target.setValue(x, ty, z);
    const btScalar y = dy * (btScalar(1.0) / btSqrt(lengthSquared));
    ray.inverseDirection.setValue(btScalar(BT_LARGE_FLOAT),
                                  y == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / y,
                                  btScalar(BT_LARGE_FLOAT));
    ray.lambdaMax = (btScalar(0.0) + y * dy) + btScalar(0.0);
    ray.isPlain = true;
    return true;
}

// The unturned set-up of a ray whose ends lie one above the other to the bit (the ground rays): the same
// operations on the same floats give the other end's x and z, so they are made once. False when the ends
// are not such, or the set-up would not be plain (the full set-up then takes the ray).
//
// With the four neither zeros nor NaNs, PlainBits is each magnitude's bits less one, and magnitudes compare
// as their bits do: so the largest of them is below `nearBits` (a positive float's bits) exactly when every
// coordinate's magnitude is at most that float, which sets `isNear` without four more compares.
// `isColumn`: the caller made both ends from one x and z, so they need no check.
template <bool isColumn = false>
[[gnu::always_inline]] inline bool SetUpPlain(const btVector3& from, const btVector3& to,
                                              const btTransform& worldToObject, const btVector3& scale,
                                              VerticalRay& ray, uint32_t nearBits = 0) {
    if (!isColumn && (std::bit_cast<uint32_t>(from.x()) != std::bit_cast<uint32_t>(to.x()) ||
                      std::bit_cast<uint32_t>(from.z()) != std::bit_cast<uint32_t>(to.z())))
        return false;
    const btVector3& origin = worldToObject.getOrigin();
    const btScalar sx = (from.x() + origin.x()) / scale.x(), sy = (from.y() + origin.y()) / scale.y(),
                   sz = (from.z() + origin.z()) / scale.z();
    const btScalar ty = (to.y() + origin.y()) / scale.y();
    const uint32_t most = std::max({PlainBits(sx), PlainBits(sy), PlainBits(sz), PlainBits(ty)});
    ray.isNear = most < nearBits;
    return most < kPlainBound && SetUpUnturned(sx, sy, sz, ty, ray);
}

[[gnu::always_inline]] inline bool SetUpRay(const btVector3& from, const btVector3& to,
                                            const btTransform& worldToObject, bool isUnturned,
                                            const btVector3& scale, VerticalRay& ray) {
    if (isUnturned) {
        const btVector3& origin = worldToObject.getOrigin();
        const btScalar sx = (from.x() + origin.x()) / scale.x(), sy = (from.y() + origin.y()) / scale.y(),
                       sz = (from.z() + origin.z()) / scale.z();
        const btScalar ty = (to.y() + origin.y()) / scale.y();
        if (std::bit_cast<uint32_t>(from.x()) == std::bit_cast<uint32_t>(to.x()) &&
            std::bit_cast<uint32_t>(from.z()) == std::bit_cast<uint32_t>(to.z())) {
            if (SetUpPlain(from, to, worldToObject, scale, ray)) return true;
        } else {
            const btScalar tx = (to.x() + origin.x()) / scale.x(), tz = (to.z() + origin.z()) / scale.z();
            if (std::max({PlainBits(sx), PlainBits(sy), PlainBits(sz), PlainBits(tx), PlainBits(ty),
                          PlainBits(tz)}) < kPlainBound) {
                // Neither zeros nor NaNs: equal floats are equal bits.
                if (((std::bit_cast<uint32_t>(sx) ^ std::bit_cast<uint32_t>(tx)) |
                     (std::bit_cast<uint32_t>(sz) ^ std::bit_cast<uint32_t>(tz))) != 0)
                    return false;
                if (SetUpUnturned(sx, sy, sz, ty, ray)) return true;
            }
        }
    }
    ray.source = (worldToObject * from) / scale;
    ray.target = (worldToObject * to) / scale;
    ray.isPlain = false;
    if (ray.source.x() != ray.target.x() || ray.source.z() != ray.target.z()) return false;
    btVector3 direction = ray.target - ray.source;
    direction.safeNormalize();
    ray.lambdaMax = direction.dot(ray.target - ray.source);
    for (int a = 0; a < 3; ++a)
        direction[a] =
            direction[a] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[a];
    ray.inverseDirection = direction;
    return true;
}

} // namespace

bool SetUpVerticalRay(const btVector3& from, const btVector3& to, const btTransform& worldToObject,
                      bool isUnturned, const btVector3& scale, VerticalRay& ray) {
    return SetUpRay(from, to, worldToObject, isUnturned, scale, ray);
}

namespace {

// The walk's quantized box of the ray, with its box cast's extents (+0: x + (+0) is x, but -0 becomes +0).
[[gnu::always_inline]] inline void QueryBox(const btQuantizedBvh& tree, const btVector3& source,
                                            const btVector3& target, unsigned short* queryMin,
                                            unsigned short* queryMax) {
    const btVector3 castMin(0, 0, 0), castMax(0, 0, 0);
    btVector3 rayMin = source, rayMax = source;
    rayMin.setMin(target);
    rayMax.setMax(target);
    rayMin += castMin;
    rayMax += castMax;
    tree.quantizeWithClamp(queryMin, rayMin, 0);
    tree.quantizeWithClamp(queryMax, rayMax, 1);
}

// The same box for a plain vertical ray (one x and z for both ends, every coordinate finite and not zero):
// adding +0 then changes nothing, and neither do the order or the way of taking minima and maxima, so the
// column's x and z are clamped and scaled once for both corners, as the tree's quantizeWithClamp does it.
[[gnu::always_inline]] inline void PlainQueryBox(const MeshRayGrid& grid, btScalar x, btScalar sy, btScalar ty,
                                                 btScalar z, unsigned short* queryMin, unsigned short* queryMax) {
    queryMin[0] = QuantizedLow(grid, 0, x);
    queryMax[0] = QuantizedHigh(grid, 0, x);
    queryMin[1] = QuantizedLow(grid, 1, std::min(sy, ty));
    queryMax[1] = QuantizedHigh(grid, 1, std::max(sy, ty));
    queryMin[2] = QuantizedLow(grid, 2, z);
    queryMax[2] = QuantizedHigh(grid, 2, z);
}

// The part [p0, p1] of the segment s + p d (p in [0, 1]) within [lo, hi] on one axis; false when empty.
bool Slab(double s, double d, double lo, double hi, double& p0, double& p1) {
    if (d == 0.0) return s >= lo && s <= hi;
    double a = (lo - s) / d, b = (hi - s) / d;
    if (a > b) std::swap(a, b);
    p0 = std::max(p0, a);
    p1 = std::min(p1, b);
    return p0 <= p1;
}

// A slanted ray: Bullet's walk of the tree tests every leaf whose ancestors all pass its two box tests,
// in the tree's order, and hands the triangles of those that pass on to the triangle test. Each node's
// box lies within its parent's (the grid is built only then), and both box tests pass a box whenever they
// pass one inside it, so the leaves tested are those that pass the two tests themselves. Those lie in the
// blocks the segment crosses within their heights (SlantedReach); the blocks' leaves that pass the same
// two tests, made with the walk's floats, go to the triangle test in the tree's order, as in the walk.
[[gnu::noinline]] bool CastSlantedRay(const btVector3& from, const btVector3& to,
                                      const btCollisionObject& object, const btTransform& worldToObject,
                                      const btVector3& scale, const MeshRayGrid& grid,
                                      btCollisionWorld::RayResultCallback& result) {
    const MeshRayGrid::Blocks& blocks = grid.blocks;
    if (blocks.countX == 0) return false;
    // As rayTestSingle and the walk set the ray up.
    const btVector3 source = (worldToObject * from) / scale, target = (worldToObject * to) / scale;
    const double limit = grid.rayLimit;
    for (int a = 0; a < 3; ++a)
        if (!(std::abs(source[a]) <= limit && std::abs(target[a]) <= limit)) return false;
    btVector3 direction = target - source;
    // Too short to normalise: the walk would take (1, 0, 0) for its direction.
    if (!(direction.length2() >= SIMD_EPSILON * SIMD_EPSILON)) return false;
    direction.safeNormalize();
    const btScalar lambdaMax = direction.dot(target - source);
    for (int a = 0; a < 3; ++a) {
        if (direction[a] != btScalar(0.0) && !(std::abs(direction[a]) >= btScalar(1.0 / BT_LARGE_FLOAT)))
            return false;
        direction[a] =
            direction[a] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[a];
    }
    const unsigned int sign[3] = {direction[0] < 0.0, direction[1] < 0.0, direction[2] < 0.0};
    const btQuantizedBvh& tree = *grid.tree;
    unsigned short queryMin[3], queryMax[3];
    QueryBox(tree, source, target, queryMin, queryMax);

    // The leaves that pass, by rank; more than fit go to Bullet (nothing is reported before this is full).
    constexpr int kMostLeaves = 256;
    uint32_t passed[kMostLeaves];
    int passedCount = 0;
    const double slack = blocks.slack;
    const double sx = source.x(), sy = source.y(), sz = source.z();
    const double dx = double{target.x()} - sx, dy = double{target.y()} - sy, dz = double{target.z()} - sz;
    auto column = [&](double v, double origin, int count) {
        return BlockOf(v, origin, blocks.inverseWidth, count);
    };
    const double w = blocks.width;
    const int k0 = column(std::min(sz, sz + dz) - slack, blocks.z0, blocks.countZ),
              k1 = column(std::max(sz, sz + dz) + slack, blocks.z0, blocks.countZ);
    for (int k = k0; k <= k1; ++k) {
        double p0 = 0.0, p1 = 1.0;
        const double zLo = blocks.z0 + k * w;
        if (!Slab(sz, dz, zLo - slack, zLo + w + slack, p0, p1)) continue;
        const double xa = sx + dx * p0, xb = sx + dx * p1;
        const int i0 = column(std::min(xa, xb) - slack, blocks.x0, blocks.countX),
                  i1 = column(std::max(xa, xb) + slack, blocks.x0, blocks.countX);
        for (int i = i0; i <= i1; ++i) {
            double q0 = p0, q1 = p1;
            const double xLo = blocks.x0 + i * w;
            if (!Slab(sx, dx, xLo - slack, xLo + w + slack, q0, q1)) continue;
            const size_t block = static_cast<size_t>(i) + static_cast<size_t>(k) * blocks.countX;
            const double ya = sy + dy * q0, yb = sy + dy * q1;
            const double yLow = std::min(ya, yb) - slack, yHigh = std::max(ya, yb) + slack;
            if (yHigh < blocks.low[block] || yLow > blocks.high[block]) continue;
            const double xa2 = sx + dx * q0, xb2 = sx + dx * q1, za = sz + dz * q0, zb = sz + dz * q1;
            const double xLow = std::min(xa2, xb2) - slack, xHigh = std::max(xa2, xb2) + slack;
            const double zLow = std::min(za, zb) - slack, zHigh = std::max(za, zb) + slack;
            for (uint32_t n = blocks.start[block], end = blocks.start[block + 1]; n < end; ++n) {
                // The leaf's box, grown by the reach, meets the box of the segment's part in this block,
                // or the point of the segment near the leaf lies in another of the leaf's blocks.
                const MeshRayGrid::Blocks::Entry& entry = blocks.entries[n];
                if (yHigh < entry.low || yLow > entry.high || xHigh < entry.lowX || xLow > entry.highX ||
                    zHigh < entry.lowZ || zLow > entry.highZ)
                    continue;
                const uint32_t rank = entry.rank;
                const btQuantizedBvhNode& leaf = grid.ranked[rank];
                if (!testQuantizedAabbAgainstQuantizedAabb(queryMin, queryMax, leaf.m_quantizedAabbMin,
                                                           leaf.m_quantizedAabbMax))
                    continue;
                const MeshRayGrid::Triangle& record =
                    grid.triangles[static_cast<size_t>(leaf.getTriangleIndex())];
                // The walk takes castMax and castMin (+0) off the bounds first: x - (+0) is x.
                btScalar param = 1.0;
                if (!btRayAabb2(source, direction, sign, record.bounds, param, 0.0f, lambdaMax)) continue;
                if (passedCount == kMostLeaves) return false;
                passed[passedCount++] = rank;
            }
        }
    }
    // A leaf in several blocks passes in each; the tree's order, once each.
    std::sort(passed, passed + passedCount);
    const unsigned int flags = result.m_flags;
    btScalar hitFraction = result.m_closestHitFraction;
    for (int n = 0; n < passedCount; ++n) {
        if (n > 0 && passed[n] == passed[n - 1]) continue;
        const btQuantizedBvhNode& leaf = grid.ranked[passed[n]];
        hitFraction = TestTriangle(source, target, grid, leaf, flags, hitFraction, object, result);
    }
    return true;
}

// A vertical ray set up as the walk sets it up, answered from the grid: the leaves of the ray's cell that
// pass the walk's two box tests go through the triangle test in the tree's order, and each hit goes to
// `report` (its unit normal in the mesh's frame, its fraction, its triangle), which returns the fraction
// later triangles must beat. False, before any report, when the ray's box reaches out of its cell (never
// for a plain ray with the plain cells built).
// With `isPlainOnly`, for plain rays and a grid with plain cells only: the rest of the walk is left out, so
// that the ground rays' code holds nothing else.
template <bool isPlainOnly = false, typename Reporter>
[[gnu::always_inline]] inline bool CastVerticalRay(const VerticalRay& ray, const MeshRayGrid& grid,
                                                   unsigned int flags, btScalar hitFraction, Reporter&& report) {
    const btVector3 &source = ray.source, &target = ray.target, &direction = ray.inverseDirection;
    const btScalar lambdaMax = ray.lambdaMax;
    // The direction's x and z were +-0 (the ray is one point in x and z), or 1 and 0 where safeNormalize
    // fell back to (1, 0, 0) for a ray too short to normalise; their inverses, BT_LARGE_FLOAT or 1, are
    // never negative. Known here, the box test picks its x and z bounds without looking.
    const btQuantizedBvh& tree = *grid.tree;
    const unsigned int sign[3] = {0, direction[1] < 0.0, 0};

    // Triangles the column is far outside of are left out (see MakeBeyond), and the box test is its y slab
    // for a plain ray far enough inside the box (see MakeInside), for rays within the bounds the arguments
    // assume. A plain ray's loop is made for each answer, so that neither is asked of each triangle.
    const btScalar limit = grid.rayLimitFloat;
    const bool isNear = isPlainOnly ? ray.isNear
                                    : std::abs(source.x()) <= limit && std::abs(source.z()) <= limit &&
                                          std::abs(source.y()) <= limit && std::abs(target.y()) <= limit;
    const double columnX = source.x(), columnZ = source.z();
    // Both this and the box test below only decide whether the triangle is tested, so the cheaper goes
    // first (the argument for leaving a triangle out is about one that passes the box test; one that does
    // not is left out anyway). `isNearPlain`: near, and plain. `isSpanning`: near, plain, and down from
    // spanAbove to spanBelow, so that the y slab passes (see MakeSpan).
    // `beyond` is the triangle's own, or the plain entry's copy of it.
    auto test = [&](int triangleIndex, const double* beyond, auto isNearPlain, bool isNearRay,
                    bool isSpanning) __attribute__((always_inline)) {
        if ((isNearPlain || isNearRay) && IsBeyond(columnX, columnZ, beyond)) return;
        const MeshRayGrid::Triangle& record = grid.triangles[static_cast<size_t>(triangleIndex)];
        // The walk takes castMax and castMin off the bounds first; they are +0 here, and x - (+0) is x
        // for every float x, -0 included.
        const btScalar* inside = record.inside;
        if (isNearPlain && source.x() >= inside[0] && source.x() <= inside[1] && source.z() >= inside[2] &&
            source.z() <= inside[3]) {
            if (!isSpanning) {
                const btScalar entry = (record.bounds[sign[1]].y() - source.y()) * direction.y();
                const btScalar exit = (record.bounds[1 - sign[1]].y() - source.y()) * direction.y();
                if (!(entry < lambdaMax && exit > btScalar(0.0f))) return;
            }
        } else {
            btScalar param = 1.0;
            if (!btRayAabb2(source, direction, sign, record.bounds, param, 0.0f, lambdaMax)) return;
        }
        btScalar distance;
        btVector3 normal;
        if (!RayTriangleAsBullet(source, target, record.corners, record.plane, flags, hitFraction, distance,
                                 normal))
            return;
        hitFraction = report(normal, distance, triangleIndex);
    };

    const MeshRayGrid::PlainCells& plain = grid.plain;
    if (isPlainOnly || (ray.isPlain && plain.countX > 0)) {
        if (isNear) {
            // The ground's rays start above the mesh and end below it.
            const bool isSpanning = sign[1] != 0 && source.y() >= grid.spanAbove && target.y() <= grid.spanBelow;
            ForEachPlainLeaf<true>(plain, source.x(), source.z(), source.y(), target.y(),
                             [&](int triangleIndex, const double* beyond) __attribute__((always_inline)) {
                                 test(triangleIndex, beyond, std::true_type{}, true, isSpanning);
                             },
                             isSpanning);
        } else {
            ForEachPlainLeaf(plain, source.x(), source.z(), source.y(), target.y(),
                             [&](int triangleIndex, const double* beyond) __attribute__((always_inline)) {
                                 test(triangleIndex, beyond, std::false_type{}, false, false);
                             });
        }
        return true;
    }
    if constexpr (isPlainOnly) return true;

    unsigned short queryMin[3], queryMax[3];
    if (ray.isPlain)
        PlainQueryBox(grid, source.x(), source.y(), target.y(), source.z(), queryMin, queryMax);
    else
        QueryBox(tree, source, target, queryMin, queryMax);

    const Axis x{grid.baseX, grid.width, grid.cellsX}, z{grid.baseZ, grid.width, grid.cellsZ};
    const int i = x.CellOf(queryMin[0]), k = z.CellOf(queryMin[2]);
    if (queryMax[0] > x.Upper(i) || queryMax[2] > z.Upper(k)) return false;

    const size_t cell = static_cast<size_t>(i) + static_cast<size_t>(k) * grid.cellsX;
    for (uint32_t n = grid.start[cell], end = grid.start[cell + 1]; n < end; ++n) {
        const btQuantizedBvhNode& leaf = grid.leaves[n];
        // The walk's quantized overlap test, asked one bound at a time: x and z turn most of a cell's
        // leaves away, and the ray's y mostly spans them all.
        const unsigned short *low = leaf.m_quantizedAabbMin, *high = leaf.m_quantizedAabbMax;
        if (queryMin[0] > high[0] || queryMax[0] < low[0] || queryMin[2] > high[2] || queryMax[2] < low[2] ||
            queryMin[1] > high[1] || queryMax[1] < low[1])
            continue;
        const int triangleIndex = leaf.getTriangleIndex();
        test(triangleIndex, grid.triangles[static_cast<size_t>(triangleIndex)].beyond, false, isNear, false);
    }
    return true;
}

// The collider's shape as the grid expects it: the scaled shape over the mesh's own tree, with the grid
// built. Null otherwise.
const btScaledBvhTriangleMeshShape* GridShape(const btCollisionObject& object, const MeshGeometry& mesh) {
    const btCollisionShape* shape = object.getCollisionShape();
    if (!mesh.rays.IsBuilt() || shape->getShapeType() != SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) return nullptr;
    const auto* scaled = static_cast<const btScaledBvhTriangleMeshShape*>(shape);
    return scaled->getChildShape() == mesh.tree.get() ? scaled : nullptr;
}

} // namespace

bool CastMeshRay(const btVector3& from, const btVector3& to, const btCollisionObject& object,
                 const btTransform& worldToObject, bool isUnturned, const MeshGeometry& mesh,
                 btCollisionWorld::RayResultCallback& result) {
    const btScaledBvhTriangleMeshShape* scaled = GridShape(object, mesh);
    if (!scaled) return false;
    const btVector3 scale = scaled->btScaledBvhTriangleMeshShape::getLocalScaling();
    VerticalRay ray;
    if (!SetUpRay(from, to, worldToObject, isUnturned, scale, ray))
        return CastSlantedRay(from, to, object, worldToObject, scale, mesh.rays, result);
    return CastVerticalRay(ray, mesh.rays, result.m_flags, result.m_closestHitFraction,
                           [&](const btVector3& normal, btScalar distance, int triangleIndex) {
                               // One part (the grid is built only then).
                               return Report(normal, distance, 0, triangleIndex, object, result);
                           });
}

namespace {

// Bullet's basis times a vector, written out as Bullet writes it without its vector unit (as built here),
// so that it inlines.
[[gnu::always_inline]] inline btVector3 Turned(const btMatrix3x3& basis, const btVector3& v) {
#if (defined(BT_USE_SSE_IN_API) && defined(BT_USE_SSE)) || defined(BT_USE_NEON)
    return basis * v;
#else
    return btVector3(basis[0].dot(v), basis[1].dot(v), basis[2].dot(v));
#endif
}

// On an unturned mesh the basis is Bullet's from the rotation (+-0, +-0, +-0, 1), made by its setRotation
// (without its vector unit): s = 2 / 1, ones on the diagonal (1 - (+0 + +0)) and +-0 elsewhere. A row's
// dot, (1 v_a + z v_b) + z' v_c, of a v whose every coordinate is finite and not zero is v_a: the zeros'
// products are zeros, and adding a zero to a float that is not zero leaves it as it is. So on such a mesh
// a triangle whose unit normal is such (and so is its negation) needs no turn.
#if !(defined(BT_USE_SSE_IN_API) && defined(BT_USE_SSE)) && !defined(BT_USE_NEON)
constexpr bool kIsUnturnedNormalKept = true;
#else
constexpr bool kIsUnturnedNormalKept = false;
#endif

// As Report turns the normal and a closest-hit result keeps it. Inline: a ground ray has one hit, and a
// call would cost it about as much as the turn. The plain way takes unturned meshes only.
template <bool isPlainOnly>
[[gnu::always_inline]] inline bool CastStraight(const VerticalRay& ray, const btCollisionObject& object,
                                                const MeshGeometry& mesh, unsigned int flags, StraightHit& hit) {
    const btMatrix3x3& basis = object.getWorldTransform().getBasis();
    return CastVerticalRay<isPlainOnly>(
        ray, mesh.rays, flags, btScalar(1.0),
        [&](const btVector3& normal, btScalar distance, int triangleIndex) __attribute__((always_inline)) {
            hit.isHit = true;
            hit.fraction = distance;
            const bool isKept = isPlainOnly && kIsUnturnedNormalKept &&
                                mesh.rays.triangles[static_cast<size_t>(triangleIndex)].plane.isOffAxis;
            hit.normal = isKept ? normal : Turned(basis, normal);
            hit.keptTriangle = isKept ? triangleIndex : -1;
            return distance;
        });
}

// The rays the plain way below does not take.
[[gnu::noinline]] bool StraightMeshRayElse(const btVector3& from, const btVector3& to, const btCollisionObject& object,
                                           const btTransform& worldToObject, bool isUnturned,
                                           const MeshGeometry& mesh, const btVector3& scale, unsigned int flags,
                                           StraightHit& hit) {
    VerticalRay ray;
    if (!SetUpRay(from, to, worldToObject, isUnturned, scale, ray)) return false;
    return CastStraight<false>(ray, object, mesh, flags, hit);
}

// `scale` is the scaled shape's own, and the mesh's grid is built; `isColumn` as for SetUpPlain. The ground
// rays (plain, on an unturned mesh with plain cells) go their own way, which holds nothing else; the set-up
// the other way makes first is this one, so a ray it turns away is set up there as it would have been.
template <bool isColumn = false>
[[gnu::always_inline]] inline bool StraightMeshRay(const btVector3& from, const btVector3& to,
                                                   const btCollisionObject& object, const btTransform& worldToObject,
                                                   bool isUnturned, const MeshGeometry& mesh, const btVector3& scale,
                                                   unsigned int flags, StraightHit& hit) {
    hit.isHit = false;
    VerticalRay ray;
    if (isUnturned && mesh.rays.plain.countX > 0 &&
        SetUpPlain<isColumn>(from, to, worldToObject, scale, ray,
                             std::bit_cast<uint32_t>(mesh.rays.rayLimitFloat)))
        return CastStraight<true>(ray, object, mesh, flags, hit);
    return StraightMeshRayElse(from, to, object, worldToObject, isUnturned, mesh, scale, flags, hit);
}

} // namespace

bool CastStraightMeshRay(const btVector3& from, const btVector3& to, const btCollisionObject& object,
                         const btTransform& worldToObject, bool isUnturned, const MeshGeometry& mesh,
                         unsigned int flags, StraightHit& hit) {
    hit.isHit = false;
    const btScaledBvhTriangleMeshShape* scaled = GridShape(object, mesh);
    if (!scaled) return false;
    return StraightMeshRay(from, to, object, worldToObject, isUnturned, mesh,
                           scaled->btScaledBvhTriangleMeshShape::getLocalScaling(), flags, hit);
}

int ExactQuery::CastMeshStraight(const Collider& c, double t0, double t1) {
    assert(!c.mesh || !c.mesh->rays.IsBuilt() ||
           (GridShape(c.object, *c.mesh) != nullptr &&
            GridShape(c.object, *c.mesh)->btScaledBvhTriangleMeshShape::getLocalScaling() == ToBt(c.shapeScale)));
    btVector3 from, to;
    if (!MeshSegment<true>(t0, t1, from, to)) return -1;
    // A collider with a mesh has the scaled shape over the mesh's tree, scaled by its shape scale (both are
    // only ever set together), so the shape need not be asked for either on each ray. MeshSegment makes
    // both ends from one x and z.
    StraightHit straight;
    if (!c.mesh || !c.mesh->rays.IsBuilt() ||
        !StraightMeshRay<true>(from, to, c.object, c.meshWorldToObject, c.isUnrotated, *c.mesh,
                               ToBt(c.shapeScale), kMeshRayFlags, straight)) {
        CastMesh(c, t0, t1);
        return -1;
    }
    if (!straight.isHit) return -1;
    RecordMeshHit<true>(c, from, to, straight.fraction, ToDouble(straight.normal));
    // Recorded when the query's hit is now this collider (each is met once a query).
    return hit.collider == &c ? straight.keptTriangle : -1;
}

} // namespace engine::collision
