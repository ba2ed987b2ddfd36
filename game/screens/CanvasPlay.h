#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
class Button;
class Image;
class RectTransform;
class RenderTexture;
class Text;
} // namespace engine

namespace game {

class CanvasEntity;
class Entity;

// The heads-up display of a level: the level label, the score, the crosshair whose lower corners
// spread at each shot, the hull parts, the arrow to the nearest enemy, and the pause, brake and
// strike buttons.
class CanvasPlay : public engine::Component {
public:
    // The crosshair's colour, copied every frame; the scope view tints its frame with it.
    static inline glm::vec4 crosshairCol{1.f};
    // Not used.
    static inline std::shared_ptr<engine::RenderTexture> rt;

    engine::Ref<engine::Text> textLevel;
    // Written by the score counter.
    engine::Ref<engine::Text> score;
    // The level label's object, shown and hidden with the HUD.
    engine::Ref<engine::Object> level;
    // Not used.
    engine::Ref<engine::Object> menu;
    engine::Ref<engine::Object> sensi;
    engine::Ref<engine::RectTransform> crosshairParent;
    engine::Ref<engine::RectTransform> crosshairBL;
    engine::Ref<engine::RectTransform> crosshairBR;
    // One per hull material of the tank.
    std::vector<engine::Ref<engine::Image>> baseCenter;
    // The strike button: hidden until the strike shows it.
    engine::Ref<engine::Button> satelite;
    engine::Ref<engine::AudioSource> audSateliteAlarm1;
    engine::Ref<engine::AudioSource> audSateliteAlarm2;
    engine::Ref<engine::Image> crosshair;
    // Not used.
    engine::Ref<engine::Image> flare;
    // The brake indicator; the tank enables it while braking.
    engine::Ref<engine::Image> haltFlare;
    engine::Ref<engine::Object> goWarningArrow;
    glm::vec3 crosshairSavedLocalPosBL{0.f};
    glm::vec3 crosshairSavedLocalPosBR{0.f};
    engine::Ref<engine::Node> tWarningArrow;
    // Not used.
    engine::Ref<Entity> sateliteTarget;
    engine::Ref<CanvasEntity> entity;
    bool canPullbackCrosshair = false;
    bool hasAnimGoneBack = false;

    void OnCreate() override;
    void OnUpdate() override;

    void Set(bool flag);
    void SplashCrosshair(int amount);
    void PullbackCrosshair(float deltaTime);
    void ToggleCanvasPause();
    void Halt(bool flag);
    engine::Button* GetSateliteButton() const;
    void InitiateSatelite();
    void PlaySateliteSound1();
    void PlaySateliteSound2();
    // Events of the show clip: the corners start pulling back once the clip has come back.
    void InitialAnimDone();
    void HasAnimGoneBack();

private:
    void SetStrikeButtonShown(bool shown);
    void UpdateHullParts();
    void UpdateWarningArrow();
};

} // namespace game
