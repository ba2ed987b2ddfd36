/*
 * Checks who shares a material and who owns a copy: a renderer uses the shared one until its own
 * is requested, and later writes to that copy stay with it. GetMaterial and Materials make the
 * copies, while SharedMaterial only looks, so the choice of call matters in these tests. Others
 * cover defaults, lookup by name, the memory that copies use, and the values that reach the draws,
 * which are read from Null() after a frame.
 */
#include <gtest/gtest.h>

#include "engine/core/BlockRecycler.h"
#include "tests/engine/render/RenderTestScene.h"
#include "tools/allocations/AllocationCounter.h"

using namespace engine;

namespace {

class RenderMaterialTest : public test::RenderFixture {};

TEST_F(RenderMaterialTest, OwnMaterialsAreCopiesMadeOnFirstRequest) {
    auto ground = Material::Create(ShaderKind::Lit, {0.2f, 0.6f, 0.2f, 1.f}, "Ground");
    MeshRenderer* a = MakeBox({0, 0, 0}, ground);
    MeshRenderer* b = MakeBox({1, 0, 0}, ground);

    // Until asked, both share the one material.
    EXPECT_EQ(a->SharedMaterial(), ground);
    EXPECT_FALSE(a->HasOwnMaterials());

    auto own = a->GetMaterial();
    ASSERT_TRUE(own);
    EXPECT_NE(own, ground);
    EXPECT_EQ(a->GetMaterial(), own) << "the copy is made once";
    EXPECT_EQ(own->Color(), ground->Color()) << "the copy starts as the original";
    // The ground never had a tint, so it must go on reading the white default after this write to
    // the copy.
    own->SetColor("_TintColor", {1, 0, 0, 0.5f});
    EXPECT_EQ(ground->GetColor("_TintColor"), glm::vec4(1.f));

    // Writes to the shared material reach its remaining users only.
    ground->SetColor({0, 0, 1, 1});
    EXPECT_EQ(b->SharedMaterial()->Color(), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(own->Color(), glm::vec4(0.2f, 0.6f, 0.2f, 1.f));

    Camera* cam = MakeCamera();
    Frames(1);
    const auto* v = Null().ViewOf(cam);
    ASSERT_NE(v, nullptr);
    for (const auto& d : v->draws) {
        if (d.renderer == a) {
            // A draw's colour is the product of the two colour properties, here (0.2, 0, 0, 0.5).
            // The other box has no tint set, and white leaves its blue as it is.
            EXPECT_EQ(d.color, glm::vec4(0.2f, 0.6f, 0.2f, 1.f) * glm::vec4(1, 0, 0, 0.5f));
        } else if (d.renderer == b) {
            EXPECT_EQ(d.color, glm::vec4(0, 0, 1, 1));
        }
    }

    // Assigning a shared material again makes the renderer follow it.
    a->SetSharedMaterial(ground);
    EXPECT_FALSE(a->HasOwnMaterials());
    EXPECT_EQ(a->SharedMaterial(), ground);
}

TEST_F(RenderMaterialTest, EveryMaterialOfARendererGetsItsOwnCopy) {
    auto m1 = Material::Create(ShaderKind::Dissolve);
    auto m2 = Material::Create(ShaderKind::Dissolve);
    MeshRenderer* r = MakeBox({0, 0, 0});
    r->SetSharedMaterials({m1, m2});
    // One call copies the whole list, so each slot can be written without touching m1 or m2.
    const auto& own = r->Materials();
    ASSERT_EQ(own.size(), 2u);
    for (const auto& m : own)
        m->SetFloat("_SliceAmount", 0.75f);
    EXPECT_EQ(m1->GetFloat("_SliceAmount"), 0.f);
    EXPECT_EQ(m2->GetFloat("_SliceAmount"), 0.f);
    // The single getter returns the first slot's existing copy; a fresh copy of m1 would read 0
    // here.
    EXPECT_EQ(r->GetMaterial()->GetFloat("_SliceAmount"), 0.75f);
}

TEST_F(RenderMaterialTest, PropertiesReadBackWithShaderDefaults) {
    Material m(ShaderKind::Dissolve);
    // Never set: the shader's defaults.
    EXPECT_EQ(m.GetColor("_Color"), glm::vec4(1.f));
    EXPECT_EQ(m.GetColor("_TintColor"), glm::vec4(1.f));
    EXPECT_EQ(m.GetFloat("_SliceAmount"), 0.f);

    const glm::vec4 green(0.8156863f, 0.98039216f, 0.33333334f, 1.f);
    m.SetColor("_Color", green);
    m.SetFloat("_SliceAmount", 1.f);
    m.SetFloat("_Glow", 2.5f);
    EXPECT_EQ(m.GetColor("_Color"), green);
    // The named accessors and the property names _Color and _SliceAmount lead to the same values.
    EXPECT_EQ(m.Color(), green);
    EXPECT_EQ(m.GetFloat("_SliceAmount"), 1.f);
    EXPECT_EQ(m.SliceAmount(), 1.f);
    EXPECT_EQ(m.GetFloat("_Glow"), 2.5f);
    EXPECT_TRUE(m.HasProperty("_Glow"));
    EXPECT_FALSE(m.HasProperty("_Nothing"));

    auto copy = m.Clone();
    // The original is changed after cloning, so a copy that shared its values would now read 0.
    m.SetFloat("_SliceAmount", 0.f);
    EXPECT_EQ(copy->GetFloat("_SliceAmount"), 1.f);
    EXPECT_EQ(copy->Kind(), ShaderKind::Dissolve);
}

// Radar rings and units take their own copy of a shared material when they first change its colour, and
// drop it when they go: the next copy is made in the memory the last one left.
TEST_F(RenderMaterialTest, AnOwnCopyDroppedLeavesItsMemoryForTheNextCopy) {
    // The name is longer than the buffer std::string commonly keeps inside itself, so an ordinary
    // copy of it would show up as a heap allocation.
    auto ring = Material::Create(ShaderKind::Additive, {1, 1, 1, 1}, "Radar ring, shared by every ring");
    ring->SetColor("_TintColor", {1, 0, 0, 1});
    ring->SetFloat("_Glow", 2.f);
    // One copy is made and dropped before counting starts, so the memory that later copies reuse
    // is already there. Without it the first pass of the loop could add to the count.
    ring->Clone().reset();
    const long before = allocations::Count();
    for (int i = 0; i < 5; ++i) {
        // Each copy dies at the end of its pass, before the next is made, so the memory of one
        // copy can serve all five.
        std::shared_ptr<Material> own = ring->Clone();
        own->SetColor("_TintColor", {1, 0, 0, 0.2f * static_cast<float>(i)});
        EXPECT_EQ(own->GetFloat("_Glow"), 2.f);
        EXPECT_EQ(own->Name(), ring->Name());
    }
    // Nothing of a copy reaches the heap, its name included.
    if (BlockRecycler::kIsRecycling) {
        EXPECT_EQ(allocations::Count() - before, 0);
    }
    EXPECT_EQ(ring->GetColor("_TintColor"), glm::vec4(1, 0, 0, 1));
}

TEST_F(RenderMaterialTest, DissolveAmountIsHandedToTheDraw) {
    Camera* cam = MakeCamera();
    MeshRenderer* unit = MakeBox({0, 0, 0}, Material::Create(ShaderKind::Dissolve));
    // The amount is set on the box's own copy, not on the material it was made with, so the draw
    // has to take its values from the copy.
    unit->GetMaterial()->SetFloat("_SliceAmount", 0.4f);
    Frames(1);
    const auto* v = Null().ViewOf(cam);
    ASSERT_EQ(v->draws.size(), 1u);
    EXPECT_EQ(v->draws[0].kind, ShaderKind::Dissolve);
    EXPECT_FLOAT_EQ(v->draws[0].sliceAmount, 0.4f);
}

TEST_F(RenderMaterialTest, NamedMaterialsAndKindsFromText) {
    auto m = Material::Create(ShaderKind::Unlit, glm::vec4(1.f), "Marker");
    Material::Register(m);
    EXPECT_EQ(Material::Find("Marker"), m);
    EXPECT_EQ(Material::Find("Nope"), nullptr);
    // A failed lookup returns null and also leaves a line in the log that names the material.
    EXPECT_TRUE(Logged("engine: material \"Nope\" not found"));
    // Starts as a kind other than the one parsed, so the assignment shows. An unknown word is
    // reported by the false result.
    ShaderKind k = ShaderKind::Lit;
    EXPECT_TRUE(Material::ParseKind("additive", k));
    EXPECT_EQ(k, ShaderKind::Additive);
    EXPECT_FALSE(Material::ParseKind("glass", k));
}

} // namespace
