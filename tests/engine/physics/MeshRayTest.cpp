#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/ExactRayTests.h"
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

    PlacedMesh(std::shared_ptr<const MeshGeometry> geometry, glm::vec3 position, glm::quat rotation,
               glm::vec3 scale)
        : mesh(std::move(geometry)) {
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
    return MeshGeometry::Make(std::vector<glm::vec3>(vertices), std::vector<int>(indices.begin(), indices.end()));
}

struct Ray {
    btVector3 from, to;
    // The query's closest fraction before this mesh: below 1 when something nearer was hit already.
    btScalar startFraction = 1;
    bool isAnyHitEnough = false;
};

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Answer {
    bool isGrid = false;
    bool isSame = true;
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
    answer.isGrid =
        CastMeshRay(ray.from, ray.to, m.object, m.object.getWorldTransform().inverse(), *m.mesh, grid);
    if (!answer.isGrid) {
        // Untouched, for Bullet to answer.
        answer.isSame = !grid.hasHit() && grid.m_closestHitFraction == ray.startFraction;
        EXPECT_TRUE(answer.isSame) << what << ": the grid declined the ray but changed the result";
        return answer;
    }
    answer.isSame = bullet.m_collisionObject == grid.m_collisionObject && SameBits(bullet.fraction, grid.fraction) &&
                    std::memcmp(&bullet.m_closestHitFraction, &grid.m_closestHitFraction, sizeof(btScalar)) == 0 &&
                    SameBits(bullet.normal.x, grid.normal.x) && SameBits(bullet.normal.y, grid.normal.y) &&
                    SameBits(bullet.normal.z, grid.normal.z);
    EXPECT_TRUE(answer.isSame) << what << ": from (" << ray.from.x() << ", " << ray.from.y() << ", "
                               << ray.from.z() << ") to y " << ray.to.y() << ": Bullet " << bullet.hasHit() << " "
                               << bullet.fraction << " n (" << bullet.normal.x << ", " << bullet.normal.y << ", "
                               << bullet.normal.z << "), grid " << grid.hasHit() << " " << grid.fraction << " n ("
                               << grid.normal.x << ", " << grid.normal.y << ", " << grid.normal.z << ")";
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
    for (int k = 0; k <= std::max(grid.cellsX, grid.cellsZ); ++k) {
        const unsigned short q = static_cast<unsigned short>(std::min(65535, grid.baseX + k * grid.width));
        const unsigned short border[3] = {q, q, static_cast<unsigned short>(std::min(65535, grid.baseZ + k * grid.width))};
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
        columns.emplace_back(local0.x() + (local1.x() - local0.x()) * u, 0, local0.z() + (local1.z() - local0.z()) * w);
    }

    std::vector<Ray> rays;
    const btScalar top = hi.y() + 1, bottom = lo.y() - 1, middle = 0.5f * (lo.y() + hi.y());
    for (size_t i = 0; i < columns.size(); ++i) {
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
        rays.push_back({{x, 1e-8f, z}, {x, -1e-8f, z}});
    }
    return rays;
}

// Rays at any slant, as the gun, the camera and missiles cast them: from over, within and beside the
// mesh, every way round, from a small part of a cell to across the whole mesh, some from a corner of a
// triangle, each also with a fraction already taken and as a query any hit ends.
std::vector<Ray> SlantedRays(const PlacedMesh& m, std::mt19937& rng) {
    btVector3 lo, hi;
    m.Bounds(lo, hi);
    const btVector3 size = hi - lo;
    const btScalar reach = std::max(size.x(), size.z());
    std::uniform_real_distribution<float> along(0.f, 1.f), turn(-1.f, 1.f);
    const float lengths[] = {0.002f, 0.01f, 0.03f, 0.1f, 0.4f, 1.5f};
    const btTransform& pose = m.object.getWorldTransform();
    const btVector3 scale = m.shape->getLocalScaling();
    std::vector<Ray> rays;
    for (int n = 0; n < 240; ++n) {
        btVector3 from(lo.x() + size.x() * (along(rng) * 1.2f - 0.1f), lo.y() + size.y() * (along(rng) * 1.4f - 0.2f),
                       lo.z() + size.z() * (along(rng) * 1.2f - 0.1f));
        if (n % 6 == 0) {
            const glm::vec3 v = m.mesh->vertices[static_cast<size_t>(n) % m.mesh->vertices.size()];
            from = pose * (btVector3(v.x, v.y, v.z) * scale);
        }
        btVector3 d(turn(rng), turn(rng), turn(rng));
        if (n % 5 == 0) d.setY(0);
        if (d.length2() < 1e-6f) d = btVector3(1, -1, 0);
        const btVector3 to = from + d.normalized() * (reach * lengths[n % 6]);
        rays.push_back({from, to});
        rays.push_back({to, from});
        rays.push_back({from, to, 0.5f});
        rays.push_back({from, to, 1, true});
    }
    return rays;
}

void ExpectGridAnswersAsBullet(const std::shared_ptr<const MeshGeometry>& geometry, const std::string& name) {
    ASSERT_TRUE(geometry->rays.IsBuilt()) << name;
    struct Placing {
        Pose pose;
        bool isUpright;
    };
    const Placing placings[] = {
        {{"unturned", {400.f, 0.f, -200.f}, glm::quat(1.f, 0.f, 0.f, 0.f), {1.f, 1.6f, 1.f}}, true},
        {{"scaled and mirrored", {-37.25f, 3.5f, 81.5f}, glm::quat(1.f, 0.f, 0.f, 0.f), {2.5f, 0.7f, -1.25f}}, true},
        {{"turned about y", {13.f, -2.f, 7.f}, Turn(37.f, {0.f, 1.f, 0.f}), {1.f, 1.6f, 1.f}}, true},
        {{"tilted", {-5.f, 1.f, 2.f}, Turn(10.f, {1.f, 0.f, 0.25f}), {1.f, 1.6f, 1.f}}, false},
    };
    std::mt19937 rng(20261227);
    for (const Placing& placing : placings) {
        const Pose& p = placing.pose;
        SCOPED_TRACE(name + ", " + p.name);
        const PlacedMesh m(geometry, p.position, p.rotation, p.scale);
        struct Count {
            int answered = 0, total = 0;
        } vertical, slanted;
        auto compareAll = [&](const std::vector<Ray>& rays, Count& count) {
            for (const Ray& ray : rays) {
                const Answer answer = CompareOn(m, ray, name);
                // One difference tells enough.
                if (!answer.isSame) return false;
                ++count.total;
                if (answer.isGrid) ++count.answered;
            }
            return true;
        };
        if (!compareAll(VerticalRays(m, rng), vertical) || !compareAll(SlantedRays(m, rng), slanted)) return;
        // Turned about y or not, an upright mesh's y axis stays upright, so every vertical ray is one
        // point in the mesh's own x and z too, and one cell answers it.
        if (placing.isUpright) {
            EXPECT_EQ(vertical.answered, vertical.total);
        }
        // The short ones at least; the longest cross more cells than the grid takes on.
        EXPECT_GT(slanted.answered, slanted.total / 3);
        EXPECT_LT(slanted.answered, slanted.total);
    }
}

// Quads on a bumpy n x n grid of vertices a unit apart, two triangles each, every inner corner shared
// by six triangles.
void AddBumpyQuads(int n, std::vector<glm::vec3>& v, std::vector<uint32_t>& idx) {
    const auto first = static_cast<uint32_t>(v.size()), side = static_cast<uint32_t>(n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            v.emplace_back(static_cast<float>(i), 0.25f * static_cast<float>((i * 3 + j * 5) % 4), static_cast<float>(j));
    for (uint32_t j = 0; j + 1 < side; ++j)
        for (uint32_t i = 0; i + 1 < side; ++i) {
            const uint32_t k = first + i + side * j;
            idx.insert(idx.end(), {k, k + side, k + 1, k + 1, k + side, k + side + 1});
        }
}

TEST(MeshRayTest, GridAnswersRaysOnASmallMeshAsBulletDoes) {
    // Quads on a bumpy 4 x 4 grid of vertices, each corner shared by up to six triangles; a fan of
    // triangles round one raised vertex; a triangle repeated with its corners in another order and one
    // overlapping it in the same plane, so that rays meet equal distances and the first triangle in
    // the tree's order must win; and an upright triangle that vertical rays run along.
    std::vector<glm::vec3> v;
    std::vector<uint32_t> idx;
    AddBumpyQuads(4, v, idx);
    const auto centre = static_cast<uint32_t>(v.size());
    v.emplace_back(5.f, 1.5f, 1.5f);
    for (int s = 0; s < 6; ++s) {
        const float a = static_cast<float>(s) * 1.0471976f;
        v.emplace_back(5.f + std::cos(a), 0.5f, 1.5f + std::sin(a));
    }
    for (uint32_t s = 0; s < 6; ++s)
        idx.insert(idx.end(), {centre, centre + 1 + s, centre + 1 + (s + 1) % 6});
    const auto flat = static_cast<uint32_t>(v.size());
    v.insert(v.end(), {{0.f, 2.f, 4.f}, {3.f, 2.f, 4.f}, {0.f, 2.1f, 6.f}, {1.f, 2.025f, 4.f}, {3.f, 2.05f, 5.f}});
    idx.insert(idx.end(), {flat, flat + 1, flat + 2, flat + 1, flat + 2, flat, flat + 3, flat + 4, flat + 2});
    const auto wall = static_cast<uint32_t>(v.size());
    v.insert(v.end(), {{1.5f, -1.f, 0.5f}, {1.5f, 2.f, 0.5f}, {1.5f, -1.f, 2.5f}});
    idx.insert(idx.end(), {wall, wall + 1, wall + 2});
    ExpectGridAnswersAsBullet(Geometry(v, idx), "small mesh");
}

class ShippedReliefTest : public test::WorldFixture {};

TEST_F(ShippedReliefTest, GridAnswersRaysOnEveryShippedReliefAsBulletDoes) {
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
        ExpectGridAnswersAsBullet(Geometry(mesh.Vertices(), mesh.Indices()), mesh.Name());
    }
}

// Rays the grid does not take on are left to Bullet untouched: one across the whole mesh, over more
// cells than a ray may gather from, and any ray at a mesh shape not made over this geometry's tree.
TEST(MeshRayTest, RaysTheGridDoesNotTakeAreLeftToBullet) {
    std::vector<glm::vec3> v;
    std::vector<uint32_t> idx;
    AddBumpyQuads(12, v, idx);
    const std::shared_ptr<const MeshGeometry> geometry = Geometry(v, idx), other = Geometry(v, idx);
    const PlacedMesh mesh(geometry, {1.f, 0.f, 1.f}, glm::quat(1.f, 0.f, 0.f, 0.f), glm::vec3(1.f));
    const Ray across{{0.5f, 2.f, 0.5f}, {12.f, -1.f, 12.f}};
    const Ray down{{5.5f, 2.f, 5.25f}, {5.5f, -1.f, 5.25f}};
    struct Case {
        const char* name;
        const MeshGeometry& geometry;
        Ray ray;
    } cases[] = {
        {"across the mesh", *geometry, across},
        {"another geometry's tree", *other, down},
    };
    for (const Case& c : cases) {
        BulletResult r;
        SetFilter(r, ~0u);
        EXPECT_FALSE(CastMeshRay(c.ray.from, c.ray.to, mesh.object, mesh.object.getWorldTransform().inverse(),
                                 c.geometry, r))
            << c.name;
        EXPECT_FALSE(r.hasHit()) << c.name;
        EXPECT_EQ(r.m_closestHitFraction, 1.f) << c.name;
    }
    // The same rays, on the mesh's own tree: the grid takes the short one, and both sides agree on it.
    EXPECT_TRUE(CompareOn(mesh, down, "down").isGrid);
}

} // namespace
