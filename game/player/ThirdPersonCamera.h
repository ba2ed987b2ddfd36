#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"
#include "engine/render/Camera.h"

namespace game {

class Entity;
class PivotTurns;
class Tank;

// The player's camera rig and the one reader of the player's input. Every frame of play it turns the
// view by mouse or look stick, sets the tank's wanted heading from W A S D (or the heading stick)
// relative to the view, holds the brake on Left Shift, aims the turret straight ahead of the view,
// toggles pause on Escape and pulls the camera in when something stands between it and the tank.
// It also shakes on impacts and, in the menus and after a level, roams around the tank.
//
// Hierarchy, from the tank's root: parentHolder (the mount) > parent (the pivot the look turns) > t
// (this component) > camHolder (carries the shake) > childCamHolder (pulled in) > mainCam. The rig's
// camera must face the tank root's right axis at creation: the heading stick is turned by a quarter
// turn plus the root's yaw, which lines "stick up" with the view only then.
//
// Split by concern: ThirdPersonCamera.cpp (registration, input, look, heading, collision pull-in),
// ThirdPersonCameraShake.cpp (shake, hit reaction, roaming).
class ThirdPersonCamera : public engine::Component {
public:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    // The pivot's elevation is held between these, in degrees above the horizon.
    static constexpr float kMaxElevation = 35.f;
    static constexpr float kMinElevation = -15.f;
    static constexpr int kExtraSensi = 9;

    // ---- Player input (ThirdPersonCamera.cpp) ----
    void Process();
    void CheckInput();
    // Turns the pivot by the look input, on the pivot's turns of the frame.
    void Rotate(PivotTurns& pivot);
    void SetMovingDirection();
    glm::vec3 KeyboardDirection() const;
    glm::vec3 PadDirection() const;
    // A look touch that began in the upper half of the screen aims finely.
    bool IsRpadExtraSensi() const;
    void CheckRayBack();
    // The pivot's angle above the horizon in degrees, negative below it.
    float Elevation() const;

    // ---- Shake, hit reaction and roaming (ThirdPersonCameraShake.cpp) ----
    // Strength (100 - distance from `position` to the player) / pow, never below 0; replaces the
    // current shake only when stronger.
    void SetSplashShake(glm::vec3 position, int pow, int dim);
    void SetShake(float pow, float dim);
    // The player's hit reaction: a small shake and, when allowed, a vibration.
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    // Once per scene: the camera leaves the tank and hops between viewpoints around it.
    void SetRoamCam();
    void Shake();
    void LookAtTank();
    engine::Routine ProcessRoamCam();
    engine::Routine ProcessRandomTurretTarget();

    // ---- Rig (template values) ----
    // This component's own node: its flattened axes are the basis of the keyboard heading.
    engine::Node* t = nullptr;
    engine::Ref<engine::Node> parent;
    engine::Ref<engine::Node> parentHolder;
    engine::Ref<engine::Node> camHolder;
    engine::Ref<engine::Node> childCamHolder;
    // The camera itself; switched off when a scene is left.
    engine::Ref<engine::Camera> mainCam;
    engine::Ref<Tank> tank;
    engine::Ref<Entity> entity;

    // ---- State ----
    glm::vec2 inputPos{0.f};
    glm::vec2 inputPosSaved{0.f};
    glm::vec2 lookStart{0.f};
    glm::vec2 lookInitial{0.f};
    bool isLooking = false;
    // kExtraSensi while fine aim is on, else 0; read by the next frame's look step.
    int extraSensi = 0;
    glm::vec3 initialPos{0.f};
    float initialFoV = 0.f;
    glm::vec3 initialTForward{0.f};
    float initialYAngle = 0.f;
    engine::RayHit rayBackHit;
    // The roaming camera of menus and level ends is on.
    bool useRoamCam = false;
    // The current shake: strength and decay time in seconds.
    float shakePow = 0.f;
    float shakeDim = 0.f;
    glm::vec3 shaker{0.f};

    // The player camera, for the screenshots.
    static inline engine::Ref<engine::Camera> mainCamRef;
};

} // namespace game
