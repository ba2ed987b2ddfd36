#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/ExactRayTests.h"
#include "engine/physics/MeshRay.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "game/core/terrain/TerrainManager.h"
#include "tests/support/WorldFixture.h"

using namespace engine::collision;

namespace {

// A mesh collider put together the way the collision world puts one together: shared geometry, a
// scaled shape over its tree, and the pose as a Bullet transform.
struct PlacedMesh {
    std::shared_ptr<const MeshGeometry> mesh;
    std::unique_ptr<btScaledBvhTriangleMeshShape> shape;
    btCollisionObject object;
    // As the collision world tells it, for the ray's shorter set-up.
    bool isUnturned = false;

    PlacedMesh(std::shared_ptr<const MeshGeometry> geometry, glm::vec3 position, glm::quat rotation,
               glm::vec3 scale)
        : mesh(std::move(geometry)), isUnturned(rotation == glm::quat(1.f, 0.f, 0.f, 0.f)) {
        shape = std::make_unique<btScaledBvhTriangleMeshShape>(mesh->tree.get(), ToBt(scale));
        object.setCollisionShape(shape.get());
        object.setWorldTransform(
            btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), ToBt(position)));
    }

    // The world bounds Bullet gives the shape at this pose.
    void Bounds(btVector3& lo, btVector3& hi) const { shape->getAabb(object.getWorldTransform(), lo, hi); }
};

std::shared_ptr<const MeshGeometry> Geometry(const std::vector<glm::vec3>& vertices,
                                             const std::vector<uint32_t>& indices) {
    return MeshGeometry::Make(std::vector<glm::vec3>(vertices),
                              std::vector<int>(indices.begin(), indices.end()));
}

struct Ray {
    btVector3 from, to;
    // The query's closest fraction before this mesh: below 1 when something nearer was hit already.
    btScalar startFraction = 1;
    bool isAnyHitEnough = false;
    // Too short for the walk to normalise: the grid may leave it to Bullet.
    bool mayDecline = false;
};

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Answer {
    bool isGrid = false;
    bool isSame = true;
    bool isHit = false;
    // Taken by the vertical path without a result callback as well.
    bool isStraight = false;
};

// Both paths on one ray. Any difference is a failure, to the last bit.
Answer CompareOn(const PlacedMesh& m, const Ray& ray, const std::string& what) {
    BulletResult bullet, grid;
    for (BulletResult* r : {&bullet, &grid}) {
        SetFilter(*r, ~0u);
        r->isAnyHitEnough = ray.isAnyHitEnough;
        r->m_closestHitFraction = ray.startFraction;
    }
    btTransform from, to;
    from.setIdentity();
    from.setOrigin(ray.from);
    to.setIdentity();
    to.setOrigin(ray.to);
    btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(&m.object), m.shape.get(),
                                    m.object.getWorldTransform(), bullet);
    Answer answer;
    const btTransform inverse = m.object.getWorldTransform().inverse();
    answer.isGrid = CastMeshRay(ray.from, ray.to, m.object, inverse, m.isUnturned, *m.mesh, grid);
    // The vertical path without the callback, for a fresh closest-hit result: it takes the vertical rays
    // the grid takes, and gives Bullet's hit.
    if (ray.startFraction == 1 && !ray.isAnyHitEnough) {
        StraightHit straight;
        answer.isStraight = CastStraightMeshRay(ray.from, ray.to, m.object, inverse, m.isUnturned, *m.mesh,
                                                kMeshRayFlags, straight);
        VerticalRay vertical;
        const bool isVertical =
            SetUpVerticalRay(ray.from, ray.to, inverse, m.isUnturned, m.shape->getLocalScaling(), vertical);
        EXPECT_EQ(answer.isStraight, isVertical && answer.isGrid) << what << ": taken by one vertical path only";
        const glm::dvec3 normal = ToDouble(straight.normal);
        const bool isSame = !answer.isStraight ||
                            (straight.isHit == bullet.hasHit() &&
                             (!straight.isHit ||
                              (SameBits(straight.fraction, bullet.fraction) && SameBits(normal.x, bullet.normal.x) &&
                               SameBits(normal.y, bullet.normal.y) && SameBits(normal.z, bullet.normal.z))));
        EXPECT_TRUE(isSame) << what << ": the straight path from (" << ray.from.x() << ", " << ray.from.y() << ", "
                            << ray.from.z() << ") to (" << ray.to.x() << ", " << ray.to.y() << ", " << ray.to.z()
                            << "): " << straight.isHit << " " << straight.fraction << " n (" << normal.x << ", "
                            << normal.y << ", " << normal.z << "), Bullet " << bullet.hasHit() << " "
                            << bullet.fraction;
        if (!isSame) answer.isSame = false;
    }
    if (!answer.isGrid) {
        // Untouched, for Bullet to answer.
        answer.isSame = !grid.hasHit() && grid.m_closestHitFraction == ray.startFraction;
        EXPECT_TRUE(answer.isSame) << what << ": the grid declined the ray but changed the result";
        return answer;
    }
    answer.isHit = bullet.hasHit();
    answer.isSame =
        bullet.m_collisionObject == grid.m_collisionObject && SameBits(bullet.fraction, grid.fraction) &&
        std::memcmp(&bullet.m_closestHitFraction, &grid.m_closestHitFraction, sizeof(btScalar)) == 0 &&
        SameBits(bullet.normal.x, grid.normal.x) && SameBits(bullet.normal.y, grid.normal.y) &&
        SameBits(bullet.normal.z, grid.normal.z);
    EXPECT_TRUE(answer.isSame) << what << ": from (" << ray.from.x() << ", " << ray.from.y() << ", "
                               << ray.from.z() << ") to (" << ray.to.x() << ", " << ray.to.y() << ", "
                               << ray.to.z() << "): Bullet " << bullet.hasHit() << " " << bullet.fraction
                               << " n (" << bullet.normal.x << ", " << bullet.normal.y << ", "
                               << bullet.normal.z << "), grid " << grid.hasHit() << " " << grid.fraction
                               << " n (" << grid.normal.x << ", " << grid.normal.y << ", " << grid.normal.z
                               << ")";
    return answer;
}

struct Pose {
    const char* name;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
};

glm::quat Turn(float degrees, glm::vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), axis);
}

// The sanitizer build asks the same of fewer places near the edges triangles are left out beyond (the
// release build asks all of them): it is there for its memory checks, at a tenth of the pace.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kBeyondStride = 5;
#else
constexpr size_t kBeyondStride = 1;
#endif

// Vertical rays at every place that matters in x and z: over the corners of the triangles, the middles of
// their edges, the grid's cell borders (and a float step either side), and at random, each cast down
// and up over the whole height, from within the relief, and short of it, with a fraction already taken
// by something nearer, and as a query any hit ends.
std::vector<Ray> VerticalRays(const PlacedMesh& m, std::mt19937& rng) {
    const btTransform& pose = m.object.getWorldTransform();
    const btVector3 scale = m.shape->getLocalScaling();
    btVector3 lo, hi;
    m.Bounds(lo, hi);
    std::vector<btVector3> columns; // local, unscaled x and z (y unused)
    // A few hundred corners and edges of a large mesh are as telling as all of them.
    const size_t stride = m.mesh->indices.size() / 3 / 120 + 1;
    for (size_t i = 0; i < m.mesh->vertices.size(); i += stride)
        columns.emplace_back(m.mesh->vertices[i].x, 0, m.mesh->vertices[i].z);
    const std::vector<int>& tris = m.mesh->indices;
    for (size_t t = 0; t + 2 < tris.size(); t += 3 * stride)
        for (int e = 0; e < 3; ++e) {
            const glm::vec3 a = m.mesh->vertices[tris[t + e]], b = m.mesh->vertices[tris[t + (e + 1) % 3]];
            columns.emplace_back(0.5f * (a.x + b.x), 0, 0.5f * (a.z + b.z));
        }
    const MeshRayGrid& grid = m.mesh->rays;
    // Where triangles are left out: on the line of the edge checked (at its corners, where up to six
    // triangles meet, and in its middle, shared by two), and outside and inside it by fractions of the
    // distance beyond which the triangle is left out, that distance itself, and just past it.
    for (size_t t = 0; t < grid.triangles.size(); t += stride * kBeyondStride) {
        const MeshRayGrid::Triangle& record = grid.triangles[t];
        const double* beyond = record.beyond;
        if (!std::isfinite(beyond[2])) continue;
        for (int e = 0; e < 3; ++e) {
            const btVector3 &a = record.corners[e], &b = record.corners[(e + 1) % 3];
            // Only the edge whose line runs through both corners at the checked distance.
            const double reach = beyond[2] - beyond[0] * a.x() - beyond[1] * a.z();
            if (std::abs(beyond[2] - beyond[0] * b.x() - beyond[1] * b.z() - reach) > 1e-9 * (1 + reach))
                continue;
            for (double along : {0.0, 0.5, 1.0})
                for (double f : {0.0, 1e-7, 0.5, 0.999, 1.0, 1.001, 2.0})
                    for (double out : {1.0, -1.0}) {
                        const double x = a.x() + (b.x() - a.x()) * along + beyond[0] * f * reach * out;
                        const double z = a.z() + (b.z() - a.z()) * along + beyond[1] * f * reach * out;
                        columns.emplace_back(static_cast<float>(x), 0, static_cast<float>(z));
                        // And a float step either side of the exact place.
                        if (f == 1.0)
                            for (float step : {-1.f, 1.f})
                                columns.emplace_back(
                                    std::nextafter(static_cast<float>(x), static_cast<float>(x) + step), 0,
                                    std::nextafter(static_cast<float>(z), static_cast<float>(z) + step));
                    }
        }
    }
    // Where the box test is its y slab alone: at the boxes' x and z bounds, at the bounds of the columns
    // that take it so, and a float step either side of each, in every pairing of an x with a z.
    for (size_t t = 0; t < grid.triangles.size(); t += stride * kBeyondStride) {
        const MeshRayGrid::Triangle& record = grid.triangles[t];
        const float xs[] = {record.bounds[0].x(), record.bounds[1].x(), record.inside[0], record.inside[1]};
        const float zs[] = {record.bounds[0].z(), record.bounds[1].z(), record.inside[2], record.inside[3]};
        for (float x : xs)
            for (float z : zs)
                for (float step : {-1.f, 0.f, 1.f})
                    if (std::isfinite(x) && std::isfinite(z))
                        columns.emplace_back(std::nextafter(x, x + step), 0, std::nextafter(z, z - step));
    }
    for (int k = 0; k <= std::max(grid.cellsX, grid.cellsZ); ++k) {
        const unsigned short q = static_cast<unsigned short>(std::min(65535, grid.baseX + k * grid.width));
        const unsigned short border[3] = {
            q, q, static_cast<unsigned short>(std::min(65535, grid.baseZ + k * grid.width))};
        const btVector3 p = grid.tree->unQuantize(border);
        for (float step : {-1.f, 0.f, 1.f}) {
            const float x = std::nextafter(p.x(), p.x() + step), z = std::nextafter(p.z(), p.z() + step);
            columns.emplace_back(x, 0, columns[k % columns.size()].z());
            columns.emplace_back(columns[(k * 7) % columns.size()].x(), 0, z);
        }
    }
    // Over the mesh and a little beyond its edges.
    const btVector3 local0 = pose.invXform(lo) / scale, local1 = pose.invXform(hi) / scale;
    std::uniform_real_distribution<float> along(0.f, 1.f);
    for (int i = 0; i < 200; ++i) {
        const float u = along(rng) * 1.1f - 0.05f, w = along(rng) * 1.1f - 0.05f;
        columns.emplace_back(local0.x() + (local1.x() - local0.x()) * u, 0,
                             local0.z() + (local1.z() - local0.z()) * w);
    }

    std::vector<Ray> rays;
    const btScalar top = hi.y() + 1, bottom = lo.y() - 1, middle = 0.5f * (lo.y() + hi.y());
    // A column met twice (a corner on an edge's line, a place at no distance out either way) is asked once.
    std::set<std::array<uint32_t, 2>> asked;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!asked.insert({std::bit_cast<uint32_t>(columns[i].x()), std::bit_cast<uint32_t>(columns[i].z())}).second)
            continue;
        // The column in the world: the game's rays start from world floats, so round there.
        btVector3 world = pose * (columns[i] * scale);
        const btScalar x = world.x(), z = world.z();
        rays.push_back({{x, top, z}, {x, bottom, z}});
        rays.push_back({{x, bottom, z}, {x, top, z}});
        rays.push_back({{x, middle, z}, {x, bottom, z}});
        rays.push_back({{x, middle, z}, {x, top, z}});
        rays.push_back({{x, top, z}, {x, middle + 0.25f * (hi.y() - lo.y()), z}});
        rays.push_back({{x, top, z}, {x, bottom, z}, 0.5f});
        rays.push_back({{x, top, z}, {x, bottom, z}, 1, true});
        rays.push_back({{x, bottom, z}, {x, top, z}, 1, true});
        // Too short to normalise in the mesh's frame: Bullet's walk then takes (1, 0, 0) for its direction.
        rays.push_back({{x, 1e-8f, z}, {x, -1e-8f, z}, 1, false, true});
    }
    // Down rays that start and end about where every triangle's y slab is known to pass (the grid's span),
    // a few float steps either side, so that some pass just inside it and some just outside.
    if (std::isfinite(grid.spanAbove) && std::isfinite(grid.spanBelow)) {
        const btVector3 origin = pose.getOrigin();
        const btScalar above = grid.spanAbove * scale.y() + origin.y(), below = grid.spanBelow * scale.y() + origin.y();
        for (size_t i = 0; i < columns.size(); i += 5) {
            const btVector3 world = pose * (columns[i] * scale);
            for (int up = -2; up <= 2; ++up)
                for (int down = -2; down <= 2; ++down) {
                    btScalar from = above, to = below;
                    for (int k = 0; k < std::abs(up); ++k) from = std::nextafter(from, up > 0 ? 1e30f : -1e30f);
                    for (int k = 0; k < std::abs(down); ++k) to = std::nextafter(to, down > 0 ? 1e30f : -1e30f);
                    rays.push_back({{world.x(), from, world.z()}, {world.x(), to, world.z()}});
                }
        }
    }
    return rays;
}

// Slanted rays of every kind, in the world's floats: from above the relief down through it at random;
// through its corners and the middles of its edges (where triangles meet at equal distances) at random
// slants, short and long; with no x or no z at all, level, along an axis, a float step off vertical,
// grazing; with a fraction already taken and as a query any hit ends.
std::vector<Ray> SlantedRays(const PlacedMesh& m, std::mt19937& rng) {
    const btTransform& pose = m.object.getWorldTransform();
    const btVector3 scale = m.shape->getLocalScaling();
    btVector3 lo, hi;
    m.Bounds(lo, hi);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    auto inBox = [&](float below, float above) {
        return btVector3(lo.x() + (hi.x() - lo.x()) * (unit(rng) * 1.2f - 0.1f),
                         lo.y() - below + (hi.y() - lo.y() + below + above) * unit(rng),
                         lo.z() + (hi.z() - lo.z()) * (unit(rng) * 1.2f - 0.1f));
    };
    const btScalar size = (hi - lo).length();
    std::vector<btVector3> marks; // world points where triangles meet
    const size_t stride = m.mesh->indices.size() / 3 / 60 + 1;
    const std::vector<int>& tris = m.mesh->indices;
    for (size_t t = 0; t + 2 < tris.size(); t += 3 * stride) {
        const glm::vec3 a = m.mesh->vertices[tris[t]], b = m.mesh->vertices[tris[t + 1]];
        marks.push_back(pose * (ToBt(a) * scale));
        marks.push_back(pose * (ToBt(0.5f * (a + b)) * scale));
    }
    std::vector<Ray> rays;
    // As the collision world hands a ray to a mesh: cut to the mesh's bounds and a margin beyond.
    auto add = [&](btVector3 from, btVector3 to, bool mayDecline = false) {
        double t0 = 0, t1 = 1;
        for (int a = 0; a < 3; ++a) {
            const double s = from[a], d = double{to[a]} - s;
            const double lower = lo[a] - kBoundsMargin, upper = hi[a] + kBoundsMargin;
            if (d == 0) {
                if (s < lower || s > upper) return;
                continue;
            }
            double ta = (lower - s) / d, tb = (upper - s) / d;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
        }
        if (t0 >= t1) return;
        const btVector3 start = from;
        from = start + (to - start) * static_cast<btScalar>(t0);
        to = start + (to - start) * static_cast<btScalar>(t1);
        rays.push_back({from, to, 1, false, mayDecline});
        rays.push_back({to, from, 1, false, mayDecline});
        rays.push_back({from, to, 0.5f, false, mayDecline});
        rays.push_back({from, to, 1, true, mayDecline});
    };
    for (int i = 0; i < 150; ++i)
        add(inBox(0, size), inBox(size, 0));
    for (size_t i = 0; i < marks.size(); ++i) {
        btVector3 d(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f);
        const btScalar reach = size * (i % 3 == 0 ? 0.02f : i % 3 == 1 ? 0.2f : 0.6f);
        add(marks[i] + d * reach, marks[i] - d * reach);
        // No z, no x, level, level along x, a step off vertical, grazing.
        const btVector3& p = marks[i];
        const btScalar along = reach * (unit(rng) + 0.5f);
        add({p.x() - along, p.y() + along, p.z()}, {p.x() + along, p.y() - along, p.z()});
        add({p.x(), p.y() + along, p.z() - along}, {p.x(), p.y() - along, p.z() + along});
        add({p.x() - along, p.y(), p.z() - 0.5f * along}, {p.x() + along, p.y(), p.z() + 0.5f * along});
        add({p.x() - along, p.y(), p.z()}, {p.x() + along, p.y(), p.z()});
        // (Next to zero the step is too small for the walk's arithmetic, and the grid may decline.)
        add({p.x(), p.y() + along, p.z()}, {std::nextafter(p.x(), hi.x()), p.y() - along, p.z()},
            std::abs(p.x()) < 1e-30f);
        add({p.x() - along, p.y() + 0.01f * along, p.z() + along},
            {p.x() + along, p.y() - 0.01f * along, p.z() - along});
    }
    // Too short to normalise.
    const btVector3 mid = 0.5f * (lo + hi);
    rays.push_back({mid, mid + btVector3(1e-8f, 1e-8f, 0), 1, false, true});
    return rays;
}

// An exact query's straight test of a mesh collider (the ground rays' path) against its general test, on
// the collider the collision world would make of the placed mesh: the same hit, distance and normal to the
// bit. Each vertical ray is cast as it stands, from 100000 above its start without end (as the ground rays
// are), and with a nearer hit already taken. Returns the number of hits.
int ExpectStraightQueriesAnswerAsGeneralOnes(const PlacedMesh& m, const std::vector<Ray>& rays, const std::string& what) {
    Collider c;
    c.kind = ShapeKind::Mesh;
    c.group = 1;
    c.isUnrotated = m.isUnturned;
    c.mesh = m.mesh;
    // As the collision world keeps them: the shape scaled by the collider's shape scale.
    const btVector3& scale = m.shape->getLocalScaling();
    c.shapeScale = glm::vec3(scale.x(), scale.y(), scale.z());
    c.object.setCollisionShape(m.shape.get());
    c.object.setWorldTransform(m.object.getWorldTransform());
    c.meshWorldToObject = m.object.getWorldTransform().inverse();
    btVector3 lo, hi;
    m.Bounds(lo, hi);
    c.boundsMin = ToDouble(lo) - glm::dvec3(kBoundsPad);
    c.boundsMax = ToDouble(hi) + glm::dvec3(kBoundsPad);
    int hits = 0;
    // The same query twice (a ray's fraction taken or any hit enough changes nothing here) is made once.
    std::set<std::array<uint64_t, 5>> made;
    for (const Ray& ray : rays) {
        if (ray.from.x() != ray.to.x() || ray.from.z() != ray.to.z() || ray.from.y() == ray.to.y()) continue;
        const glm::dvec3 start = ToDouble(ray.from);
        const glm::dvec3 direction(0.0, ray.to.y() > ray.from.y() ? 1.0 : -1.0, 0.0);
        const double length = std::abs(double{ray.to.y()} - start.y);
        struct Cast {
            glm::dvec3 origin;
            double length;
        };
        const Cast casts[] = {{start, length},
                              {start - direction * 100000.0, std::numeric_limits<double>::infinity()},
                              {start, length * ray.startFraction * 0.5}};
        for (const Cast& cast : casts) {
            if (!made.insert({std::bit_cast<uint64_t>(cast.origin.x), std::bit_cast<uint64_t>(cast.origin.y),
                              std::bit_cast<uint64_t>(cast.origin.z), std::bit_cast<uint64_t>(direction.y),
                              std::bit_cast<uint64_t>(cast.length)})
                     .second)
                continue;
            ExactQuery straight(cast.origin, direction, cast.length, 1), general(cast.origin, direction, cast.length, 1);
            EXPECT_TRUE(straight.isVertical) << what;
            general.isVertical = false;
            straight.Test(c);
            general.Test(c);
            const bool isSame = straight.hit.collider == general.hit.collider && SameBits(straight.hit.t, general.hit.t) &&
                                SameBits(straight.hit.normal.x, general.hit.normal.x) &&
                                SameBits(straight.hit.normal.y, general.hit.normal.y) &&
                                SameBits(straight.hit.normal.z, general.hit.normal.z);
            EXPECT_TRUE(isSame) << what << ": straight from (" << cast.origin.x << ", " << cast.origin.y << ", "
                                << cast.origin.z << ") dy " << direction.y << " over " << cast.length << ": "
                                << (straight.hit.collider != nullptr) << " t " << straight.hit.t << ", general "
                                << (general.hit.collider != nullptr) << " t " << general.hit.t;
            if (!isSame) return hits;
            if (straight.hit.collider) ++hits;
        }
    }
    return hits;
}

// The leaves a plain vertical ray meets in the plain cells against the walk's own quantized test over the
// whole tree (Bullet's quantizeWithClamp of the ray's box and its overlap test, every leaf in the tree's
// order): the same leaves in the same order, at the floats where a leaf's x, z or y test turns (as the
// cells keep them) and a float either side, and at the cells' edges, over the whole height and ending at
// a leaf's heights. A near ray's lists: those leaves less the ones the beyond test turns away at its
// column, no more (a near list that left out a leaf the test lets through at some column would lose a hit).
void ExpectPlainLeavesAsTheTreesQuantizedTest(const MeshRayGrid& grid, const std::string& name) {
    const MeshRayGrid::PlainCells& plain = grid.plain;
    ASSERT_GT(plain.countX, 0) << name;
    const btQuantizedBvh& tree = *grid.tree;
    auto walk = [&](btScalar x, btScalar z, btScalar sy, btScalar ty) {
        unsigned short low[3], high[3];
        tree.quantizeWithClamp(low, btVector3(x, std::min(sy, ty), z), 0);
        tree.quantizeWithClamp(high, btVector3(x, std::max(sy, ty), z), 1);
        std::vector<int> met;
        for (const btQuantizedBvhNode& leaf : grid.ranked)
            if (testQuantizedAabbAgainstQuantizedAabb(low, high, leaf.m_quantizedAabbMin, leaf.m_quantizedAabbMax))
                met.push_back(leaf.getTriangleIndex());
        return met;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const btScalar top = grid.treeMax.y() + 1, bottom = grid.treeMin.y() - 1;
    auto plainFloat = [](btScalar v) { return std::isfinite(v) && v != 0; };
    // Near rays ask the entry's copy of its triangle's beyond test: a copy made before the test's terms, or
    // from another triangle, would let triangles through that the test turns away (only slower) or turn
    // away triangles the ray meets, where a ray's answer could still agree by chance.
    for (const MeshRayGrid::PlainCells::Entry& e : plain.leaves)
        ASSERT_EQ(std::memcmp(e.beyond, grid.triangles[e.triangle].beyond, sizeof e.beyond), 0)
            << name << ": triangle " << e.triangle;
    const size_t stride = plain.leaves.size() / 60 + 1;
    int asked = 0, met = 0;
    std::vector<int> leaves;
    for (size_t n = 0; n < plain.leaves.size(); n += stride) {
        const MeshRayGrid::PlainCells::Entry& e = plain.leaves[n];
        const btScalar midX = 0.5f * (e.lowX + e.highX), midZ = 0.5f * (e.lowZ + e.highZ);
        std::vector<std::pair<btScalar, btScalar>> columns;
        for (btScalar x : {e.lowX, std::nextafter(e.lowX, -inf), e.highX, std::nextafter(e.highX, inf)}) {
            columns.emplace_back(x, midZ);
            columns.emplace_back(x, e.lowZ);
        }
        for (btScalar z : {e.lowZ, std::nextafter(e.lowZ, -inf), e.highZ, std::nextafter(e.highZ, inf)})
            columns.emplace_back(midX, z);
        // The cells' edges within the leaf's spans, where a near list's corner is, and two floats either side.
        auto cellEdges = [&](btScalar low, btScalar high, btScalar origin, int count, auto&& add) {
            for (int i = 1; i < count; ++i) {
                btScalar edge = origin + static_cast<btScalar>(i) / plain.inverseWidth;
                if (!(edge >= low && edge <= high)) continue;
                edge = std::nextafter(std::nextafter(edge, -inf), -inf);
                for (int step = 0; step < 5; ++step, edge = std::nextafter(edge, inf)) add(edge);
            }
        };
        cellEdges(e.lowX, e.highX, plain.x0, plain.countX, [&](btScalar x) {
            for (btScalar z : {e.lowZ, midZ, e.highZ}) columns.emplace_back(x, z);
        });
        cellEdges(e.lowZ, e.highZ, plain.z0, plain.countZ, [&](btScalar z) {
            for (btScalar x : {e.lowX, midX, e.highX}) columns.emplace_back(x, z);
        });
        const std::pair<btScalar, btScalar> spans[] = {
            {top, bottom}, {bottom, top}, {top, e.highY}, {top, std::nextafter(e.highY, inf)},
            {bottom, e.lowY}, {std::nextafter(e.lowY, -inf), bottom}};
        for (const auto& [x, z] : columns)
            for (const auto& [sy, ty] : spans) {
                if (!plainFloat(x) || !plainFloat(z) || !plainFloat(sy) || !plainFloat(ty)) continue;
                ASSERT_TRUE(PlainLeaves(grid, x, z, sy, ty, leaves)) << name;
                const std::vector<int> expected = walk(x, z, sy, ty);
                ASSERT_EQ(leaves, expected) << name << ": at (" << x << ", " << z << ") from " << sy << " to " << ty;
                const btScalar limit = grid.rayLimitFloat;
                if (std::abs(x) <= limit && std::abs(z) <= limit && std::abs(sy) <= limit && std::abs(ty) <= limit) {
                    auto passing = [&](const std::vector<int>& from) {
                        std::vector<int> kept;
                        for (int t : from) {
                            const double* beyond = grid.triangles[static_cast<size_t>(t)].beyond;
                            if (!(double{x} * beyond[0] + double{z} * beyond[1] > beyond[2])) kept.push_back(t);
                        }
                        return kept;
                    };
                    ASSERT_TRUE(PlainLeaves(grid, x, z, sy, ty, leaves, true)) << name;
                    // Some of the walk's leaves, in its order, and every one the beyond test lets through.
                    size_t n = 0;
                    bool isInOrder = true;
                    for (int t : leaves) {
                        while (n < expected.size() && expected[n] != t) ++n;
                        if (n == expected.size()) isInOrder = false;
                        else ++n;
                    }
                    ASSERT_TRUE(isInOrder) << name << ": near, at (" << x << ", " << z << ")";
                    ASSERT_EQ(passing(leaves), passing(expected))
                        << name << ": near, at (" << x << ", " << z << ") from " << sy << " to " << ty;
                }
                ++asked;
                if (!expected.empty()) ++met;
            }
    }
    // Most of them at a leaf's edge: the comparison means something.
    EXPECT_GT(met, asked / 4) << name;
}

void ExpectGridAnswersAsBullet(const std::shared_ptr<const MeshGeometry>& geometry, const std::string& name) {
    ASSERT_TRUE(geometry->rays.IsBuilt()) << name;
    ExpectPlainLeavesAsTheTreesQuantizedTest(geometry->rays, name);
    const Pose poses[] = {
        // Columns in the mesh's own frame land on it unrounded.
        {"in place", {0.f, 0.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f), {1.f, 1.f, 1.f}},
        {"unturned", {400.f, 0.f, -200.f}, glm::quat(1.f, 0.f, 0.f, 0.f), {1.f, 1.6f, 1.f}},
        // Unturned with zeros of either sign, in the rotation and the place: the shorter set-up must give
        // the full transform's floats, signs of zero included.
        {"unturned, negative zeros", {-0.f, -0.f, -0.f}, glm::quat(1.f, -0.f, -0.f, -0.f), {1.f, 1.6f, 1.f}},
        {"unturned, mixed zeros", {0.f, -0.f, 12.5f}, glm::quat(1.f, -0.f, 0.f, -0.f), {-1.f, 1.f, 0.5f}},
        {"scaled and mirrored", {-37.25f, 3.5f, 81.5f}, glm::quat(1.f, 0.f, 0.f, 0.f), {2.5f, 0.7f, -1.25f}},
        {"turned about y", {13.f, -2.f, 7.f}, Turn(37.f, {0.f, 1.f, 0.f}), {1.f, 1.6f, 1.f}},
        // Vertical rays in the world are slanted in the mesh's frame.
        {"tilted", {-5.f, 1.f, 3.f}, Turn(12.f, glm::normalize(glm::vec3(1.f, 0.f, 0.4f))), {1.f, 1.6f, 1.f}},
    };
    std::mt19937 rng(20261227);
    for (const Pose& p : poses) {
        SCOPED_TRACE(name + ", " + p.name);
        const PlacedMesh m(geometry, p.position, p.rotation, p.scale);
        int declined = 0, hits = 0, straight = 0;
        std::vector<Ray> rays = VerticalRays(m, rng);
        const std::vector<Ray> slanted = SlantedRays(m, rng);
        rays.insert(rays.end(), slanted.begin(), slanted.end());
        for (const Ray& ray : rays) {
            const Answer answer = CompareOn(m, ray, name);
            // One difference tells enough.
            if (!answer.isSame) return;
            if (!answer.isGrid && !ray.mayDecline) ++declined;
            if (answer.isHit) ++hits;
            if (answer.isStraight) ++straight;
        }
        EXPECT_EQ(declined, 0);
        EXPECT_GT(hits, static_cast<int>(rays.size() / 4));
        EXPECT_GT(ExpectStraightQueriesAnswerAsGeneralOnes(m, rays, name), static_cast<int>(rays.size() / 8));
        // Rays straight down through an upright mesh are vertical in its frame too.
        if (glm::length(p.rotation * glm::vec3(0.f, 1.f, 0.f) - glm::vec3(0.f, 1.f, 0.f)) < 1e-6f) {
            EXPECT_GT(straight, static_cast<int>(rays.size() / 8));
        }
    }
}

TEST(MeshRayTest, GridAnswersRaysOnASmallMeshAsBulletDoes) {
    // Quads on a bumpy 4 x 4 grid of vertices, each corner shared by up to six triangles; a fan of
    // triangles round one raised vertex; a triangle repeated with its corners in another order and one
    // overlapping it in the same plane, so that rays meet equal distances and the first triangle in
    // the tree's order must win; and an upright triangle that vertical rays run along.
    std::vector<glm::vec3> v;
    std::vector<uint32_t> idx;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            v.emplace_back(static_cast<float>(i), 0.25f * static_cast<float>((i * 3 + j * 5) % 4),
                           static_cast<float>(j));
    for (uint32_t j = 0; j < 3; ++j)
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t k = i + 4 * j;
            idx.insert(idx.end(), {k, k + 4, k + 1, k + 1, k + 4, k + 5});
        }
    const auto centre = static_cast<uint32_t>(v.size());
    v.emplace_back(5.f, 1.5f, 1.5f);
    for (int s = 0; s < 6; ++s) {
        const float a = static_cast<float>(s) * 1.0471976f;
        v.emplace_back(5.f + std::cos(a), 0.5f, 1.5f + std::sin(a));
    }
    for (uint32_t s = 0; s < 6; ++s)
        idx.insert(idx.end(), {centre, centre + 1 + s, centre + 1 + (s + 1) % 6});
    const auto flat = static_cast<uint32_t>(v.size());
    v.insert(v.end(),
             {{0.f, 2.f, 4.f}, {3.f, 2.f, 4.f}, {0.f, 2.1f, 6.f}, {1.f, 2.025f, 4.f}, {3.f, 2.05f, 5.f}});
    idx.insert(idx.end(), {flat, flat + 1, flat + 2, flat + 1, flat + 2, flat, flat + 3, flat + 4, flat + 2});
    const auto wall = static_cast<uint32_t>(v.size());
    v.insert(v.end(), {{1.5f, -1.f, 0.5f}, {1.5f, 2.f, 0.5f}, {1.5f, -1.f, 2.5f}});
    idx.insert(idx.end(), {wall, wall + 1, wall + 2});
    // As it stands, and drawn out along x or along z, so that the cells' rows and columns differ in number.
    const struct {
        float x, z;
        const char* name;
    } stretches[] = {{1.f, 1.f, "small mesh"}, {3.f, 1.f, "small mesh, long in x"}, {1.f, 3.f, "small mesh, long in z"}};
    for (const auto& stretch : stretches) {
        std::vector<glm::vec3> drawn = v;
        for (glm::vec3& p : drawn) {
            p.x *= stretch.x;
            p.z *= stretch.z;
        }
        ExpectGridAnswersAsBullet(Geometry(drawn, idx), stretch.name);
    }
}

// The written-out triangle test against Bullet's own, to the last bit, on rays and triangles of every
// kind: at random, vertical, through a corner or along an edge, degenerate triangles, each with every
// combination of the flags and with a fraction already taken.
TEST(MeshRayTest, TriangleTestAnswersAsBulletsOwn) {
    struct Recorder final : btTriangleRaycastCallback {
        bool isHit = false;
        btVector3 normal{0, 0, 0};
        btScalar fraction = 0;
        Recorder(const btVector3& from, const btVector3& to, unsigned int flags)
            : btTriangleRaycastCallback(from, to, flags) {}
        btScalar reportHit(const btVector3& n, btScalar f, int, int) override {
            isHit = true;
            normal = n;
            fraction = f;
            return f;
        }
    };
    auto same = [](btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::mt19937 rng(1227);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    auto point = [&](float size) { return btVector3(unit(rng) * size, unit(rng) * size, unit(rng) * size); };
    const unsigned int flagSets[] = {
        0, btTriangleRaycastCallback::kF_FilterBackfaces, btTriangleRaycastCallback::kF_KeepUnflippedNormal,
        btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_KeepUnflippedNormal,
        btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest};
    int hits = 0;
    for (int i = 0; i < 40000; ++i) {
        const float size = i % 3 == 0 ? 200.f : i % 3 == 1 ? 2.f : 0.01f;
        btVector3 c[3] = {point(size), point(size), point(size)};
        if (i % 17 == 0) c[2] = c[0] + (c[1] - c[0]) * 0.5f; // collinear
        if (i % 19 == 0) c[1] = c[0];                        // two corners the same
        // The ray: at random; vertical; through a corner; through a point of an edge.
        btVector3 through = c[0] + (c[1] - c[0]) * 0.3f + (c[2] - c[0]) * 0.3f;
        if (i % 5 == 1) through = c[i % 3];
        if (i % 5 == 2) through = c[0] + (c[1] - c[0]) * 0.5f;
        btVector3 from, to;
        if (i % 4 == 0) {
            from = point(size * 2);
            to = point(size * 2);
        } else {
            const btVector3 direction = i % 4 == 1 ? btVector3(0, 1, 0) : point(1);
            from = through + direction * (size * 2);
            to = through - direction * (size * (i % 2 == 0 ? 2.f : 0.5f));
        }
        for (unsigned int flags : flagSets)
            for (btScalar start : {btScalar(1), btScalar(0.75f), btScalar(0)}) {
                Recorder bullet(from, to, flags);
                bullet.m_hitFraction = start;
                btVector3 corners[3] = {c[0], c[1], c[2]};
                bullet.processTriangle(corners, 0, 0);
                btScalar distance = -1;
                btVector3 normal(0, 0, 0);
                const bool isHit =
                    RayTriangleAsBullet(from, to, c, MakeTrianglePlane(c), flags, start, distance, normal);
                ASSERT_EQ(isHit, bullet.isHit) << "case " << i << " flags " << flags << " start " << start;
                if (!isHit) continue;
                ++hits;
                ASSERT_TRUE(same(distance, bullet.fraction) && same(normal.x(), bullet.normal.x()) &&
                            same(normal.y(), bullet.normal.y()) && same(normal.z(), bullet.normal.z()))
                    << "case " << i << " flags " << flags << " start " << start;
            }
    }
    // Enough of them hit for the comparison of what a hit reports to mean something.
    EXPECT_GT(hits, 40000);

}

// A mesh hit's normal on an unturned mesh skips the two turns only where they cannot change a bit: the
// answer is compared with both turns made, to the last bit, for normals and scales of every kind (zeros of
// both signs, tiny, huge, infinite and not-a-number parts, mirrored and squashed scales) and for
// "unturned" rotations with zeros of either sign.
TEST(MeshRayTest, UnturnedMeshNormalsAnswerAsTurnedOnes) {
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    const double parts[] = {0.6,     -0.48, 1.0, 0.0,  -0.0, 1e-300,
                            -4e-320, 3e300, inf, -inf, nan,  0.1234567890123,
                            std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max()};
    const glm::vec3 scales[] = {
        {1.f, 1.6f, 1.f}, {2.5f, 0.7f, -1.25f}, {1e-30f, 1.f, 1e30f}, {1.f, 1.f, 1.f}};
    const glm::quat unturned[] = {glm::quat(1.f, 0.f, 0.f, 0.f), glm::quat(1.f, -0.f, 0.f, -0.f),
                                  glm::quat(1.f, -0.f, -0.f, -0.f)};
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    int shortened = 0;
    for (const glm::quat& rotation : unturned)
        for (const glm::vec3& scale : scales)
            for (double x : parts)
                for (double y : parts)
                    for (double z : {parts[0], parts[3], parts[4], parts[6], parts[8]}) {
                        const glm::dquat turn(rotation);
                        const glm::dvec3 expected =
                            turn * ((glm::conjugate(turn) * glm::dvec3(x, y, z)) / glm::dvec3(scale));
                        const glm::dvec3 got = MeshHitNormal(rotation, true, scale, x, y, z);
                        ASSERT_TRUE(same(got.x, expected.x) && same(got.y, expected.y) &&
                                    same(got.z, expected.z))
                            << "normal (" << x << ", " << y << ", " << z << ") scale (" << scale.x << ", "
                            << scale.y << ", " << scale.z << ")";
                        // The mesh's own answer asks the same by the coordinates' bits.
                        glm::dvec3 byCompares, byBits;
                        ASSERT_EQ(UnturnedMeshHitNormal(scale, x, y, z, byCompares),
                                  UnturnedMeshHitNormal<true>(scale, x, y, z, byBits))
                            << "normal (" << x << ", " << y << ", " << z << ") scale (" << scale.x << ", "
                            << scale.y << ", " << scale.z << ")";
                        if (x != 0.0 && std::isfinite(x) && y != 0.0 && std::isfinite(y)) ++shortened;
                    }
    EXPECT_GT(shortened, 100);
}

bool SameVectorBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(&a.x(), &b.x(), sizeof(btScalar)) == 0 && std::memcmp(&a.y(), &b.y(), sizeof(btScalar)) == 0 &&
           std::memcmp(&a.z(), &b.z(), sizeof(btScalar)) == 0;
}

// A mesh's geometry as the collision world makes it, against a tree Bullet builds from the same arrays
// all by itself: the same bounds to the bit (zeros' signs included) and the same nodes byte for byte,
// since rays read both.
void ExpectTreeAsBulletsOwn(const std::vector<glm::vec3>& vertices, const std::vector<int>& triangles,
                            const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<glm::vec3> ownVertices = vertices;
    std::vector<int> ownTriangles = triangles;
    btTriangleIndexVertexArray data(static_cast<int>(ownTriangles.size() / 3), ownTriangles.data(),
                                    static_cast<int>(3 * sizeof(int)), static_cast<int>(ownVertices.size()),
                                    reinterpret_cast<btScalar*>(ownVertices.data()),
                                    static_cast<int>(sizeof(glm::vec3)));
    const btBvhTriangleMeshShape bullet(&data, true);
    const std::shared_ptr<MeshGeometry> made =
        MeshGeometry::Make(std::vector<glm::vec3>(vertices), std::vector<int>(triangles));

    EXPECT_TRUE(SameVectorBits(made->tree->getLocalAabbMin(), bullet.getLocalAabbMin()));
    EXPECT_TRUE(SameVectorBits(made->tree->getLocalAabbMax(), bullet.getLocalAabbMax()));
    const QuantizedNodeArray& ours = made->tree->getOptimizedBvh()->getQuantizedNodeArray();
    const QuantizedNodeArray& theirs =
        const_cast<btBvhTriangleMeshShape&>(bullet).getOptimizedBvh()->getQuantizedNodeArray();
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(std::memcmp(&ours[0], &theirs[0], sizeof(btQuantizedBvhNode) * static_cast<size_t>(ours.size())), 0);
}

TEST(MeshRayTest, MeshBoundsAndTreeComeOutAsBulletsOwn) {
    const float nz = -0.f;
    struct Case {
        const char* what;
        std::vector<glm::vec3> vertices;
        std::vector<int> triangles;
    } cases[] = {
        // Which zero is first decides the sign of the low bound; the high bound's is always the same.
        {"negative zeros first", {{nz, nz, nz}, {0, 0, 0}, {1, 1, 1}}, {0, 1, 2}},
        {"positive zeros first", {{nz, nz, nz}, {0, 0, 0}, {1, 1, 1}}, {1, 0, 2}},
        {"zeros at the top", {{nz, nz, nz}, {0, 0, 0}, {-1, -2, -3}}, {2, 0, 1, 1, 0, 2}},
        {"zeros in a later triangle", {{nz, 0, nz}, {0, nz, 0}, {2, 2, 2}, {3, 1, 2}}, {2, 3, 2, 0, 1, 2, 1, 0, 3}},
        // A corner no triangle uses is no part of the shape.
        {"unused corners", {{-50, 99, 7}, {1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {1e20f, -1e20f, 0}}, {1, 2, 3}},
        {"one corner everywhere", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {0, 1, 2}},
    };
    for (const Case& c : cases)
        ExpectTreeAsBulletsOwn(c.vertices, c.triangles, c.what);

    // Many triangles over a few values, so that equal extremes and zeros of both signs meet often.
    std::mt19937 random(7);
    const float values[] = {-3.5f, -1.f, nz, 0.f, 0.25f, 2.f, 9.f};
    std::uniform_int_distribution<int> pick(0, 6);
    std::vector<glm::vec3> vertices(300);
    for (glm::vec3& v : vertices)
        v = {values[pick(random)], values[pick(random)], values[pick(random)]};
    std::uniform_int_distribution<int> corner(0, static_cast<int>(vertices.size()) - 1);
    std::vector<int> triangles(3 * 500);
    for (int& t : triangles)
        t = corner(random);
    ExpectTreeAsBulletsOwn(vertices, triangles, "random");
}

class ShippedReliefTest : public test::WorldFixture {};

TEST_F(ShippedReliefTest, EveryShippedReliefHasBulletsOwnTreeAndAGridThatAnswersRaysAsBulletDoes) {
    // The ground as a level makes it: the terrain's manager makes the reliefs, and a tile's collider is
    // the first child's mesh of a ground template, at the manager's height scale.
    engine::Object* terrain = engine::Resources::Instantiate("Terrain");
    ASSERT_NE(terrain, nullptr);
    const auto* manager = terrain->GetComponent<game::TerrainManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(manager->terrainObject.empty());
    for (const engine::TemplateRef& ground : manager->terrainObject) {
        engine::Object* made = engine::Resources::Instantiate(ground);
        ASSERT_NE(made, nullptr);
        engine::Node* relief = made->GetNode().GetChild(0);
        ASSERT_NE(relief, nullptr);
        const auto* renderer = relief->GetObject().GetComponent<engine::MeshRenderer>();
        ASSERT_TRUE(renderer && renderer->GetMesh());
        const engine::Mesh& mesh = *renderer->GetMesh();
        ASSERT_GT(mesh.Indices().size(), 1000u);
        ExpectTreeAsBulletsOwn(mesh.Vertices(), std::vector<int>(mesh.Indices().begin(), mesh.Indices().end()),
                               mesh.Name());
        ExpectGridAnswersAsBullet(Geometry(mesh.Vertices(), mesh.Indices()), mesh.Name());
    }
}

// The shorter set-up of a ray into an unturned mesh against the full transform, to the last bit, where
// zeros of either sign, infinities, NaNs, the largest and the tiniest floats meet in the ends of the ray,
// the place of the mesh and its scale.
TEST(MeshRayTest, UnturnedSetUpGivesTheFullSetUpsFloats) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float ends[] = {0.f, -0.f, 1.5f, -2.25f, 7.f, 1e-38f, -3e-45f, 3e38f, -inf, nan};
    const float places[] = {0.f, -0.f, -1.5f, 400.f};
    const glm::vec3 scales[] = {{1.f, 1.6f, 1.f}, {-1.f, 1.f, 0.5f}, {1e-30f, 1.f, 1e30f}, {inf, 0.f, 1.f}};
    auto sameVector = [](const btVector3& a, const btVector3& b) {
        return std::memcmp(&a, &b, 3 * sizeof(btScalar)) == 0;
    };
    int vertical = 0;
    for (int zeros = 0; zeros < 8; ++zeros) {
        const float qx = zeros & 1 ? -0.f : 0.f, qy = zeros & 2 ? -0.f : 0.f, qz = zeros & 4 ? -0.f : 0.f;
        for (float place : places) {
            // Made as the collision world makes it.
            const btTransform worldToObject =
                btTransform(btQuaternion(qx, qy, qz, 1.f), btVector3(place, -place, place * 0.5f)).inverse();
            for (const glm::vec3& scale : scales)
                for (float x : ends)
                    for (float z : ends)
                        for (float y0 : ends)
                            for (float y1 : ends)
                                for (float slant : {0.f, 1.f}) {
                                    const btVector3 from(x, y0, z), to(x + slant, y1, z);
                                    VerticalRay full, shorter;
                                    const bool isFull =
                                        SetUpVerticalRay(from, to, worldToObject, false, ToBt(scale), full);
                                    const bool isShorter =
                                        SetUpVerticalRay(from, to, worldToObject, true, ToBt(scale), shorter);
                                    ASSERT_EQ(isFull, isShorter) << x << " " << y0 << " " << y1 << " " << z;
                                    if (!isFull) continue;
                                    ++vertical;
                                    ASSERT_TRUE(sameVector(full.source, shorter.source) &&
                                                sameVector(full.target, shorter.target) &&
                                                sameVector(full.inverseDirection, shorter.inverseDirection) &&
                                                std::memcmp(&full.lambdaMax, &shorter.lambdaMax,
                                                            sizeof(btScalar)) == 0)
                                        << "zeros " << zeros << ", place " << place << ", scale (" << scale.x
                                        << ", " << scale.y << ", " << scale.z << "), from (" << x << ", "
                                        << y0 << ", " << z << ") to y " << y1;
                                }
        }
    }
    EXPECT_GT(vertical, 0);
}

// Rays the grid cannot answer are left to Bullet untouched: slanted ones too short for the walk to
// normalise, and ones reaching far beyond the mesh (where the argument for the blocks' reach stops).
TEST(MeshRayTest, RaysTheGridCannotTakeAreLeftToBullet) {
    const std::vector<glm::vec3> v = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {4, 1, 4}};
    const std::vector<uint32_t> idx = {0, 2, 1, 1, 2, 3};
    const PlacedMesh upright(Geometry(v, idx), {1.f, 0.f, 1.f}, glm::quat(1.f, 0.f, 0.f, 0.f),
                             glm::vec3(1.f));
    const PlacedMesh tilted(Geometry(v, idx), {1.f, 0.f, 1.f}, Turn(10.f, {1.f, 0.f, 0.f}), glm::vec3(1.f));
    // Near the origin floats are fine enough for a ray too short to normalise.
    const PlacedMesh inPlace(Geometry(v, idx), glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f), glm::vec3(1.f));
    struct Case {
        const PlacedMesh* mesh;
        Ray ray;
        bool isTaken;
    } cases[] = {
        {&upright, {{2, 5, 2}, {2.5f, -5, 2}}, true},
        {&tilted, {{2, 5, 2}, {2, -5, 2}}, true},
        {&inPlace, {{0.01f, 0.5f, 0.01f}, {std::nextafter(0.01f, 1.f), 0.5f, 0.01f}}, false},
        {&upright, {{2, 5, 2}, {2e3f, -5, 2}}, false},
        {&tilted, {{2, 5e3f, 2}, {2, -5, 2}}, false},
    };
    for (const Case& c : cases) {
        BulletResult r;
        SetFilter(r, ~0u);
        const btTransform worldToObject = c.mesh->object.getWorldTransform().inverse();
        EXPECT_EQ(CastMeshRay(c.ray.from, c.ray.to, c.mesh->object, worldToObject, c.mesh->isUnturned,
                              *c.mesh->mesh, r),
                  c.isTaken);
        if (!c.isTaken) {
            EXPECT_FALSE(r.hasHit());
        }
    }
}

} // namespace
