#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Screen.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/WorldFixture.h"

namespace uitest {

// The handler target of the UI tests: records every call as "<label>.<Method>(<argument>)".
class UiProbe : public engine::Component {
public:
    std::string label = "probe";
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    void Hit() { Note("Hit()"); }
    void Halt(bool on) { Note(std::string("Halt(") + (on ? "true" : "false") + ")"); }
    void Delay(float seconds);
    void Level(int n) { Note("Level(" + std::to_string(n) + ")"); }
    void Name(const std::string& s) { Note("Name(" + s + ")"); }
    // Deactivates its own object, as a screen's end-of-hide handler does.
    void HideSelf() {
        Note("HideSelf()");
        GetObject().SetActive(false);
    }

private:
    void Note(const std::string& call) { Calls().push_back(label + "." + call); }
};

// A fresh world at 1280 x 720 with the probe journal emptied.
class UiFixture : public test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        engine::Screen::SetSize(1280, 720);
        UiProbe::Calls().clear();
    }
    void TearDown() override {
        WorldFixture::TearDown();
        engine::Screen::Reset();
    }
    static std::vector<std::string>& Calls() { return UiProbe::Calls(); }

    // A canvas with a 1280 x 720 reference resolution, matching height.
    static engine::Object* MakeCanvas(const std::string& name, int sortOrder = 0,
                                      glm::vec2 reference = {1280.f, 720.f}) {
        engine::Object* o = engine::World::CreateObject(name);
        auto* c = o->AddComponent<engine::Canvas>();
        c->sortOrder = sortOrder;
        c->referenceResolution = reference;
        return o;
    }
    // An element with point anchors at `anchor`, centred pivot, at `position` from the anchor.
    static engine::Object* MakeElement(const std::string& name, engine::Object* parent, glm::vec2 anchor,
                                       glm::vec2 position, glm::vec2 size) {
        engine::Object* o = engine::World::CreateObject(name, &parent->GetNode());
        auto* rt = o->AddComponent<engine::RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return o;
    }

    // Mouse input, positions in pixels from the bottom left. Each call runs one frame.
    static void MouseDown(glm::vec2 at) {
        engine::InputScript::MoveMouseTo(at);
        engine::InputScript::PressMouseButton(engine::MouseButton::Left);
        engine::World::RunFrames(1);
    }
    static void MouseUp(glm::vec2 at) {
        engine::InputScript::MoveMouseTo(at);
        engine::InputScript::ReleaseMouseButton(engine::MouseButton::Left);
        engine::World::RunFrames(1);
    }
    static void Click(glm::vec2 at) {
        MouseDown(at);
        MouseUp(at);
    }
};

} // namespace uitest
