/*
 * Checks that a JSON template turns into an object with its render components, fields and children
 * set, and that a bad field makes the whole instantiation fail with a logged reason. Each test
 * writes its template below the fixture's temporary directory, points Resources at that directory
 * and then instantiates by name. The data root is static state shared between tests, so the
 * teardown clears it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/resources/Resources.h"
#include "tests/engine/render/RenderTestScene.h"

using namespace engine;

namespace {

class RenderDataTest : public test::RenderFixture {
protected:
    // Puts the text where a template of that name is looked up. The parent folders are made first,
    // because an ofstream does not create them. The stream is a temporary that closes at the end
    // of its statement, so the file is complete when this returns.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::path file = tempDir / "templates" / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void TearDown() override {
        // The root is cleared while the fixture still stands, before the base class takes down
        // what tempDir belongs to.
        Resources::SetDataRoot({});
        RenderFixture::TearDown();
    }
};

TEST_F(RenderDataTest, TemplatesBuildRenderComponentsAndShareNamedMaterials) {
    // The eye gives only a material's name, with no shader or colour, so it has to pick up the one
    // the body defines earlier in the same template.
    Write("Crawler", R"({
        "name": "Crawler",
        "components": [
            {"type": "MeshRenderer", "mesh": "Capsule",
             "materials": [{"name": "Crawler Shell", "shader": "dissolve", "color": [0.5, 0.4, 0.1]}]},
            {"type": "Light", "lightType": "Point", "intensity": 0.5, "hasShadows": false}
        ],
        "children": [
            {"name": "Smoke", "components": [
                {"type": "ParticleSystem", "emissionRate": 30, "lifetime": 2, "isLooping": false,
                 "startColor": [1, 1, 1, 0.5], "material": {"shader": "unlit"}}]},
            {"name": "Eye", "components": [
                {"type": "MeshRenderer", "mesh": "Sphere", "enabled": false, "material": {"name": "Crawler Shell"}},
                {"type": "Camera", "isMain": true, "fieldOfView": 40, "clearMode": "DepthOnly",
                 "rect": [0, 0, 0.5, 1], "bloom": {"isEnabled": true, "intensity": 2}}]}
        ]
    })");
    Resources::SetDataRoot(tempDir);
    // Two instances are built, to show that a named material is shared between objects as well as
    // within one.
    Object* a = Resources::Instantiate("Crawler");
    Object* b = Resources::Instantiate("Crawler");
    ASSERT_NE(a, nullptr) << testing::PrintToString(FullLog());
    ASSERT_NE(b, nullptr);

    auto* body = a->GetComponent<MeshRenderer>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMesh(), Mesh::Primitive(PrimitiveType::Capsule));
    ASSERT_EQ(body->SharedMaterials().size(), 1u);
    auto shell = body->SharedMaterial();
    EXPECT_EQ(shell->Kind(), ShaderKind::Dissolve);
    // The template lists three colour numbers; the missing alpha becomes 1.
    EXPECT_EQ(shell->Color(), glm::vec4(0.5f, 0.4f, 0.1f, 1.f));
    EXPECT_EQ(b->GetComponent<MeshRenderer>()->SharedMaterial(), shell)
        << "one material for every user of the name";

    ASSERT_NE(a->GetComponent<Light>(), nullptr);
    EXPECT_EQ(a->GetComponent<Light>()->intensity, 0.5f);
    EXPECT_FALSE(a->GetComponent<Light>()->hasShadows);
    EXPECT_EQ(a->GetComponent<Light>()->type, LightType::Point);

    // The lookup may give null, so it is tested before use: a missing child then fails the
    // assertion below and does not crash the test.
    Object* eye = a->GetNode().Find("Eye") ? &a->GetNode().Find("Eye")->GetObject() : nullptr;
    ASSERT_NE(eye, nullptr);
    EXPECT_FALSE(eye->GetComponent<MeshRenderer>()->Enabled());
    EXPECT_EQ(eye->GetComponent<MeshRenderer>()->SharedMaterial(), shell);
    auto* cam = eye->GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_TRUE(cam->isMain);
    EXPECT_EQ(cam->fieldOfView, 40.f);
    EXPECT_EQ(cam->clearMode, Camera::ClearMode::DepthOnly);
    // The rect takes half the width and the full height of a 1280 by 720 screen: 0.5 * 1280 = 640.
    EXPECT_EQ(cam->PixelRect(), glm::ivec4(0, 0, 640, 720));
    EXPECT_TRUE(cam->bloom.isEnabled);
    EXPECT_EQ(cam->bloom.intensity, 2.f);

    // The system sits on the child named Smoke, not on the root, so the search has to go down into
    // the children.
    auto* smoke = a->GetComponentInChildren<ParticleSystem>();
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->emissionRate, 30.f);
    EXPECT_FALSE(smoke->isLooping);
    EXPECT_TRUE(smoke->IsPlaying()) << "plays on activation by default";
    ASSERT_TRUE(smoke->material);
    EXPECT_EQ(smoke->material->Kind(), ShaderKind::Unlit);
}

TEST_F(RenderDataTest, BadRenderFieldsAreDataErrors) {
    Write("Bad", R"({"name": "Bad", "components": [{"type": "MeshRenderer", "mesh": "Box",
                     "material": {"shader": "glass"}}]})");
    Resources::SetDataRoot(tempDir);
    // One unknown shader word spoils the whole template: the caller gets null and no half-built
    // object, and the log has to name the field.
    EXPECT_EQ(Resources::Instantiate("Bad"), nullptr);
    EXPECT_TRUE(Logged("shader")) << testing::PrintToString(FullLog());
}

} // namespace
