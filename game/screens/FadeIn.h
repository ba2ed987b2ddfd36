#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Texture;
}

namespace game {

// A full-screen overlay drawn in the GUI pass above everything: it fades in, stays covering until
// told to fade out (`setout`), and reacts to the next scene load as its flags say. It keeps its own
// real frame time, so a fade keeps its length while the game is paused.
class FadeIn : public engine::Component {
public:
    // Current opacity, 0 clear to 1 opaque.
    float alpha = 0.f;
    // Length of a fade either way, seconds.
    float second = 0.35f;
    bool hasCovered = false;
    bool setout = false;
    bool instantCover = false;
    bool destroyOnNewSceneLoad = false;
    bool fadeoutOnNewSceneLoad = false;
    bool setoutButDontDestroyUntilNewSceneLoaded = false;
    bool setOpaqueOnNewSceneLoad = false;
    // Draws nothing until `setout` is set.
    bool hide = false;
    engine::Ref<engine::Object> go;
    std::shared_ptr<engine::Texture> texture;
    float deltaTime = 0.f;
    float timeLastFrame = 0.f;

    void OnCreate() override;
    void OnUpdate() override;
    void OnGui() override;

    void Init(float second, bool instantCover);
    void SetOpaque();
    float DeltaTime() const;
    void Destroy();

private:
    engine::Routine Process();
    void OnNewSceneLoaded();
};

} // namespace game
