/*
 * Checks mesh geometry: built-in shapes must have outward triangles, the expected bounds and
 * complete vertex data, and meshes made from lists must drop bad triangles, fill in normals and be
 * found by name. Two helpers give a triangle's normal and centre from the position of its first
 * index, so loops over the indices step by three. The winding those normals assume is tied to the
 * screen by projecting a box. Tests that edit meshes or read the log run on a world fixture.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Mesh.h"
#include "tests/support/WorldFixture.h"

using namespace engine;

namespace {

// The cross product is left unnormalised: its length is twice the area, so a length near zero
// shows a degenerate triangle. Corners (0,0,0), (0,0,1), (1,0,0) give (0,1,0), which is up.
glm::vec3 FaceNormal(const Mesh& m, size_t t) {
    const auto& v = m.Vertices();
    const auto& i = m.Indices();
    glm::vec3 a = v[i[t]], b = v[i[t + 1]], c = v[i[t + 2]];
    return glm::cross(b - a, c - a);
}

// In a closed shape around the origin, the mean of the corners also serves as the outward
// direction at that triangle.
glm::vec3 Centroid(const Mesh& m, size_t t) {
    const auto& v = m.Vertices();
    const auto& i = m.Indices();
    return (v[i[t]] + v[i[t + 1]] + v[i[t + 2]]) / 3.f;
}

// The size is the full extent of the bounds, not the half extent, so a cylinder two high has 2 in
// y.
struct PrimitiveCase {
    const char* name;
    PrimitiveType type;
    glm::vec3 size;
    // Open shapes face one way; closed ones face away from their centre.
    bool isOpen;
    // Read only when isOpen is set; closed shapes leave it empty.
    glm::vec3 facing;
};

class MeshPrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(MeshPrimitiveTest, EveryTriangleFacesOutwardAndAgreesWithItsNormals) {
    const PrimitiveCase& pc = GetParam();
    auto mesh = Mesh::Primitive(pc.type);
    ASSERT_TRUE(mesh);
    // These checks stop the test at once, because the loop below takes indices three at a time and
    // reads one normal per vertex.
    ASSERT_GT(mesh->IndexCount(), 0u);
    ASSERT_EQ(mesh->IndexCount() % 3, 0u);
    ASSERT_EQ(mesh->Normals().size(), mesh->VertexCount());
    ASSERT_EQ(mesh->Uv().size(), mesh->VertexCount());
    ASSERT_EQ(mesh->Tangents().size(), mesh->VertexCount());
    for (size_t t = 0; t < mesh->IndexCount(); t += 3) {
        glm::vec3 n = FaceNormal(*mesh, t);
        ASSERT_GT(glm::length(n), 1e-7f) << "degenerate triangle " << t / 3;
        // The centroids of a flat shape lie in its own plane, where the dot product with the
        // normal would be 0, so open shapes need a given direction.
        glm::vec3 out = pc.isOpen ? pc.facing : Centroid(*mesh, t);
        EXPECT_GT(glm::dot(n, out), 0.f) << pc.name << " triangle " << t / 3 << " faces inward";
        // On a round shape the vertex normals lean away from the flat face, so it is enough that
        // they stay within 90 degrees of it.
        for (size_t k = 0; k < 3; ++k) {
            glm::vec3 vn = mesh->Normals()[mesh->Indices()[t + k]];
            EXPECT_GT(glm::dot(glm::normalize(n), vn), 0.f)
                << pc.name << " vertex normal disagrees at " << t / 3;
        }
    }
    EXPECT_NEAR(mesh->GetBounds().Size().x, pc.size.x, 1e-4f);
    EXPECT_NEAR(mesh->GetBounds().Size().y, pc.size.y, 1e-4f);
    EXPECT_NEAR(mesh->GetBounds().Size().z, pc.size.z, 1e-4f);
    // The outward test above holds only for shapes centred on the origin, which this confirms.
    EXPECT_NEAR(glm::length(mesh->GetBounds().center), 0.f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    MeshShapes, MeshPrimitiveTest,
    ::testing::Values(PrimitiveCase{"Box", PrimitiveType::Box, {1, 1, 1}, false, {}},
                      PrimitiveCase{"Sphere", PrimitiveType::Sphere, {1, 1, 1}, false, {}},
                      PrimitiveCase{"Cylinder", PrimitiveType::Cylinder, {1, 2, 1}, false, {}},
                      PrimitiveCase{"Cone", PrimitiveType::Cone, {1, 1, 1}, false, {}},
                      PrimitiveCase{"Capsule", PrimitiveType::Capsule, {1, 2, 1}, false, {}},
                      PrimitiveCase{"Plane", PrimitiveType::Plane, {10, 0, 10}, true, {0, 1, 0}},
                      PrimitiveCase{"Quad", PrimitiveType::Quad, {1, 1, 0}, true, {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties the mesh layout to the left-handed view and the clockwise front faces the GL backend culls by:
// the side of a box facing the camera must come out clockwise on screen, the far side anticlockwise.
TEST(MeshWinding, FacesTowardTheCameraRunClockwiseOnScreen) {
    auto box = Mesh::Primitive(PrimitiveType::Box);
    // The eye is off the axis but within the box's outline, as 0.3 and 0.4 are below the half size
    // 0.5, so only the side at z = -0.5 faces it. It lies in the plane of no side, where a
    // triangle would be seen edge-on with no area.
    glm::vec3 eye(0.3f, 0.4f, -5.f);
    glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(60.f), 1.f, 0.1f, 100.f) *
                   glm::lookAtLH(eye, glm::vec3(0.f), glm::vec3(0, 1, 0));
    int front = 0, back = 0;
    for (size_t t = 0; t < box->IndexCount(); t += 3) {
        glm::vec2 p[3];
        for (int k = 0; k < 3; ++k) {
            glm::vec4 c = vp * glm::vec4(box->Vertices()[box->Indices()[t + k]], 1.f);
            p[k] = glm::vec2(c) / c.w;
        }
        // Twice the area, negative when the corners run clockwise with y up: (0,0), (0,1), (1,0)
        // gives 0 * 0 - 1 * 1 = -1.
        float signedArea = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        glm::vec3 n = glm::normalize(FaceNormal(*box, t));
        // Under perspective, facing depends on where a triangle lies, so the direction runs from
        // its centre to the eye and not along the view axis.
        bool facesCamera = glm::dot(n, eye - Centroid(*box, t)) > 0.f;
        if (facesCamera) {
            EXPECT_LT(signedArea, 0.f) << "triangle " << t / 3 << " faces the camera but runs anticlockwise";
            ++front;
        } else {
            EXPECT_GT(signedArea, 0.f) << "triangle " << t / 3;
            ++back;
        }
    }
    // If either count were zero, one of the two branches would have passed without testing
    // anything.
    EXPECT_GT(front, 0);
    EXPECT_GT(back, 0);
}

class MeshEditTest : public test::WorldFixture {};

// A terrain grid, x fastest: triangles (k, k+size+1, k+1) must face up under the cross-product rule.
TEST_F(MeshEditTest, RecalculatedNormalsOfTerrainTrianglesFaceUp) {
    const uint32_t size = 3;
    std::vector<glm::vec3> v;
    // The height 0.1 * x * z slopes by at most 0.2 along either axis, so the most tilted normal
    // has a y of about 1 / sqrt(1.08) = 0.96, above the 0.9 asked for below.
    for (uint32_t z = 0; z < size; ++z)
        for (uint32_t x = 0; x < size; ++x)
            v.emplace_back(float(x), 0.1f * float(x * z), float(z));
    std::vector<uint32_t> idx;
    for (uint32_t z = 0; z + 1 < size; ++z)
        for (uint32_t x = 0; x + 1 < size; ++x) {
            // Loops stop one short of the edge, since a cell needs the next column and row. For k
            // = 0 and size 3 its triangles are 0, 3, 1 and 1, 3, 4.
            uint32_t k = z * size + x;
            idx.insert(idx.end(), {k, k + size, k + 1, k + 1, k + size, k + size + 1});
        }
    // With two lists left empty, the mesh still has to end up with normals, texture coordinates
    // and tangents for each vertex.
    auto mesh = Mesh::Create("Terrain", v, {}, {}, idx);
    for (const glm::vec3& n : mesh->Normals()) {
        EXPECT_GT(n.y, 0.9f);
        EXPECT_NEAR(glm::length(n), 1.f, 1e-5f);
    }
    EXPECT_EQ(Mesh::Find("Terrain"), mesh);
    EXPECT_EQ(mesh->Uv().size(), v.size());
    EXPECT_EQ(mesh->Tangents().size(), v.size());
}

TEST_F(MeshEditTest, CopiesAreIndependentAndEditsBumpTheVersion) {
    auto shared = Mesh::Primitive(PrimitiveType::Box);
    const glm::vec3 original = shared->Vertices()[0];
    auto copy = shared->Clone();
    const uint64_t before = copy->Version();
    copy->MutableVertices()[0] = glm::vec3(7.f, 8.f, 9.f);
    EXPECT_GT(copy->Version(), before);
    // The built-in box is handed to others who ask for it, so an edit that leaked through the
    // clone would deform their boxes too.
    EXPECT_EQ(shared->Vertices()[0], original);

    // Bounds follow only when asked, as a terrain edit expects.
    EXPECT_NEAR(copy->GetBounds().Max().x, 0.5f, 1e-6f);
    copy->RecalculateBounds();
    EXPECT_NEAR(copy->GetBounds().Max().x, 7.f, 1e-6f);
    EXPECT_NEAR(copy->GetBounds().Max().z, 9.f, 1e-6f);
}

TEST_F(MeshEditTest, BadInputIsLoggedAndNeverCrashes) {
    EXPECT_EQ(Mesh::Find("No Such Mesh"), nullptr);
    // Seven indices: 0, 2, 1 is kept; 0, 5, 1 names a vertex beyond the last one, 2; and the final
    // 2 is an unfinished triangle. The latter two make up the two dropped, and three indices
    // remain.
    auto mesh = Mesh::Create("Broken", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {}, {}, {0, 2, 1, 0, 5, 1, 2});
    EXPECT_EQ(mesh->IndexCount(), 3u);
    // Taken as a copy after both failing calls, so that it holds both messages.
    auto log = FullLog();
    auto has = [&](const std::string& s) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& l) { return l.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has("engine: mesh \"No Such Mesh\" not found"));
    EXPECT_TRUE(has("engine: mesh \"Broken\": dropped 2 triangle(s)"));
    // The engine's own complaints do not show up in the game's log.
    EXPECT_TRUE(GameLog().empty());

    // An empty mesh recomputes to nothing.
    Mesh empty;
    empty.RecalculateNormals();
    empty.RecalculateBounds();
    EXPECT_EQ(empty.GetBounds().Size(), glm::vec3(0.f));
}

TEST_F(MeshEditTest, NamedMeshesGoWithTheReset) {
    Mesh::Create("Tile", {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {}, {}, {0, 1, 2});
    ASSERT_TRUE(Mesh::Find("Tile"));
    Statics::ResetAll();
    // Capturing starts again after the reset, before the failing lookup below writes its message.
    Log::StartCapture();
    EXPECT_EQ(Mesh::Find("Tile"), nullptr);
    // Built-in shapes are still found by name after a reset, and cube is a second name for the
    // same shared box.
    EXPECT_TRUE(Mesh::Find("Sphere"));
    EXPECT_EQ(Mesh::Find("cube"), Mesh::Primitive(PrimitiveType::Box));
}

} // namespace
