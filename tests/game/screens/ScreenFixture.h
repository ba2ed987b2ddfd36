#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/input/InputScript.h"
#include "engine/platform/SaveFile.h"
#include "engine/platform/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasAnimator.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFrame.h"
#include "engine/ui/UiSystem.h"
#include "game/core/manager/Manager.h"
#include "game/screens/CanvasEntity.h"
#include "game/screens/CanvasHelp.h"
#include "game/screens/CanvasLevel.h"
#include "game/screens/CanvasMenu.h"
#include "game/screens/CanvasPause.h"
#include "game/screens/CanvasPlay.h"
#include "game/screens/CanvasResult.h"
#include "game/screens/CanvasRetry.h"
#include "game/screens/CanvasSideHullNotify.h"
#include "game/screens/CanvasSideNotice.h"
#include "game/screens/CanvasSideWarning.h"
#include "game/screens/CanvasUpgrade.h"
#include "game/screens/FadeIn.h"
#include "game/screens/LoadScene.h"
#include "tests/game/core/GameCoreFixture.h"

namespace test {

// The game's own screen templates from data/, on a 1280 x 720 screen, driven by clicks at the
// controls' laid-out positions.
class ScreenFixture : public GameCoreFixture {
protected:
    void SetUp() override {
        GameCoreFixture::SetUp();
        engine::Screen::SetSize(1280, 720);
        engine::Resources::InstallSceneBuilder();
    }
    void TearDown() override {
        GameCoreFixture::TearDown();
        engine::Screen::Reset();
    }

    static void SaveInt(const std::string& key, int value) {
        engine::SaveFile::Default().SaveInt(std::string(game::Manager::kSaveAddress) + key, value);
    }
    static std::optional<int> SavedInt(const std::string& key) {
        return engine::SaveFile::Default().TryLoadInt(std::string(game::Manager::kSaveAddress) + key);
    }

    // Shown: its flag is set and its object is in the scene graph.
    template <class Screen> static bool IsUp(const Screen* screen) {
        if (!screen) return false;
        const game::CanvasEntity* e = screen->entity.Get();
        return e && e->flag && screen->GetObject().ActiveInHierarchy();
    }
    // Out of the scene graph (side panels: still in it, with "Show" off).
    template <class Screen> static bool IsDown(const Screen* screen) {
        if (!screen) return false;
        const game::CanvasEntity* e = screen->entity.Get();
        if (!e || e->flag) return false;
        if (e->keepActiveAfterAnimEnd) return !e->anim->GetBool("Show");
        return !screen->GetObject().ActiveInHierarchy();
    }

    static engine::Object* Part(const engine::Component* screen, const std::string& path) {
        engine::Node* n = screen ? screen->GetNode().Find(path) : nullptr;
        return n ? &n->GetObject() : nullptr;
    }
    static std::string TextOf(const engine::Component* screen, const std::string& path) {
        engine::Object* o = Part(screen, path);
        engine::Text* t = o ? o->GetComponent<engine::Text>() : nullptr;
        return t ? std::string(t->GetText()) : "<no text at " + path + ">";
    }
    static bool IsActive(const engine::Component* screen, const std::string& path) {
        engine::Object* o = Part(screen, path);
        return o && o->ActiveInHierarchy();
    }

    // A click at the centre of the control at `path`, as the player makes it: it reaches the control
    // only through the hit test, so a hidden, covered or disabled control does not get it. Two frames.
    static void Click(const engine::Component* screen, const std::string& path) {
        engine::Object* o = Part(screen, path);
        ASSERT_NE(o, nullptr) << "no control at " << path;
        engine::UiSystem::Layout();
        const engine::UiFrame* frame = engine::UiSystem::FrameOf(*o);
        ASSERT_NE(frame, nullptr) << path << " is not on screen";
        const glm::vec4 b = frame->ScreenBounds();
        const glm::vec2 at{(b.x + b.z) / 2.f, (b.y + b.w) / 2.f};
        engine::InputScript::MoveMouseTo(at);
        engine::InputScript::PressMouseButton(engine::MouseButton::Left);
        Frames(1);
        engine::InputScript::ReleaseMouseButton(engine::MouseButton::Left);
        Frames(1);
    }
    static bool IsInteractable(const engine::Component* screen, const std::string& path) {
        engine::Object* o = Part(screen, path);
        engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
        return b && b->IsInteractable();
    }

    // Frames until `done`, at most `seconds` of 60 frames each; true when it happened.
    static bool RunFor(double seconds, const std::function<bool()>& done) {
        return engine::World::RunUntil(done, static_cast<int>(seconds * 60.0 + 0.5));
    }
    static int CountNamed(const std::string& name) {
        int n = 0;
        for (engine::Object* o : engine::World::AllObjects())
            if (o->Name() == name && !o->IsDestroyed()) ++n;
        return n;
    }
};

} // namespace test
