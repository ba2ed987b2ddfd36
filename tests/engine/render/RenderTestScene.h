/*
 * Gives render tests a fixture that records frames instead of showing them, and builders that
 * create an object, place it and return the component a test works with. Those builders only
 * change the world; a frame has to run before the backend knows of them.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullBackend.h"
#include "engine/render/Renderer.h"
#include "tests/support/WorldFixture.h"

namespace test {

// A world with the null renderer and a 1280 x 720 screen, plus small builders for render tests.
class RenderFixture : public WorldFixture {
protected:
    // The world is set up first, then the renderer and screen. A derived fixture can call this and
    // afterwards switch to a real backend.
    void SetUp() override {
        WorldFixture::SetUp();
        engine::Renderer::UseNull();
        engine::Screen::SetSize(1280, 720);
    }

    // Dereferences the pointer without a check, so it relies on the null backend that SetUp
    // installs.
    static engine::NullBackend& Null() { return *engine::Renderer::Null(); }

    // The default position looks along +z at the origin from 10 units away.
    static engine::Camera* MakeCamera(glm::vec3 position = {0.f, 0.f, -10.f},
                                      const std::string& name = "Camera") {
        engine::Object* o = engine::World::CreateObject(name);
        o->GetNode().SetPosition(position);
        return o->AddComponent<engine::Camera>();
    }

    static engine::MeshRenderer* MakeBox(glm::vec3 position,
                                         std::shared_ptr<engine::Material> material = nullptr, int layer = 0,
                                         const std::string& name = "Box") {
        engine::Object* o = engine::World::CreateObject(name);
        o->SetLayer(layer);
        o->GetNode().SetPosition(position);
        auto* r = o->AddComponent<engine::MeshRenderer>(engine::Mesh::Primitive(engine::PrimitiveType::Box),
                                                        std::move(material));
        return r;
    }
};

} // namespace test
