#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"
#include "game/core/manager/LayerMask.h"

namespace engine {
class AudioSource;
class Light;
class Material;
class ParticleSystem;
} // namespace engine

namespace game {

class Entity;
class PivotPose;

// The player's tank.
class Tank : public engine::Component {
public:
    // ---- Upgrades: process-wide, outliving the scene's tank, kept in the save file ----

    // Unspent upgrade points.
    static inline int upgradePoint = 0;
    static inline int levelDamage = 0;
    static inline int levelDefence = 0;
    static inline int levelSpeed = 0;
    // The cap of each upgrade line.
    static inline int maxLevel = 40;
    static inline std::string tagnameUpgradePoint = "UpgradePoint";
    // Followed by a level number: that level's point has been granted.
    static inline std::string tagnameUpgradePointLevel = "UpgradePointLevel";
    static inline std::string tagnameDamage = "UpgradeDamage";
    static inline std::string tagnameDefence = "UpgradeDefence";
    static inline std::string tagnameSpeed = "UpgradeSpeed";

    // Reads the points and the three levels that are saved; absent ones stay as they are. The file
    // is outside input: levels are held to 0..maxLevel and points to 0 and up.
    static void Load();
    // Writes the three levels.
    static void Save();
    // Grants a finished level's upgrade point once.
    static void GiveUpgradePoint(int level);
    static void AddUpgradePoint(int level);
    static bool CanUpgradeDamage();
    static bool CanUpgradeDefence();
    static bool CanUpgradeSpeed();
    // Each raises its line by one and spends a point; the caller asks the matching test first.
    static void UpgradeDamage();
    static void UpgradeDefence();
    static void UpgradeSpeed();
    // Spends one point (never below 0) and saves the points.
    static void OnUpgradeEnter();
    // Forgets every upgrade and every granted point.
    static void ResetSave();

    // ---- The scene's tank: driving and ground following (TankDrive.cpp) ----
    // It always drives forward along its hull; the player only picks the heading (through the camera)
    // and may brake. The root only moves; the hull turns in world space beneath it.

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

    // Full speed: +1 % per speed level.
    float GetMoveSpeed() const;
    // Hull turn rate in degrees per second: +2 % per speed level.
    float GetBodyRotSpeed() const;
    // The hull's defence percent, applied when the tank starts.
    float GetHullDefence() const;
    float GetAntiMissileRange() const;
    int GetAntiMissileCount() const;
    // Both take the root's move of the frame on `root`, which is written once, after the ground probe.
    void Steer(PivotPose& root);
    // Stands the root on the ground below it and tilts the hull onto the slope.
    void ProcessRaycast(PivotPose& root);
    // The brake lights follow the brake.
    void SetMachineFlare();
    void AddHullCollider();

    // The tank's root: what every other unit chases.
    engine::Node* t = nullptr;
    engine::Ref<Entity> entity;
    // The hull: its world rotation holds the heading and the tilt.
    engine::Ref<engine::Node> body;
    // Units per second.
    float moveSpeed = 12.f;
    // Degrees per second.
    float bodySpeed = 60.f;
    // The share of the remaining tilt corrected per second.
    float bodyRev = 40.f;
    float moveSpeedManaged = 0.f;
    bool isHalt = false;
    // The brake is held by the HUD button, so the keyboard does not overwrite it.
    bool isHaltingWithUI = false;
    // Spun about their own up axes with the speed.
    std::vector<engine::Ref<engine::Node>> wheel;
    // Lit while braking.
    std::vector<engine::Ref<engine::Object>> machineFlare;
    engine::Ref<engine::AudioSource> audEngine;
    engine::RayHit rayInfo;
    // The hull's box, made on the hull when the tank is created (templates carry no colliders): what
    // enemy rays and missiles hit. None while the size is zero.
    glm::vec3 hullColliderSize{0.f};
    glm::vec3 hullColliderCenter{0.f};

    // ---- Weapons, hull state and death (TankWeapons.cpp) ----

    // The turret's aim point: straight ahead of the camera.
    void SetNormalTargetPos();
    float GetTurretRotSpeed() const;
    float GetShellDamage() const;
    int GetMissileCount() const;
    void Aim();
    void ShootShell();
    // The gun's ray, from one unit behind the muzzle along the turret; stored in `hitData`.
    engine::RayHit RaycastShootPoint(glm::vec3 muzzle, glm::vec3 forward);
    // Whether the gun's ray meets anything on a layer other than the ground's.
    bool IsAnythingButGroundInLine(glm::vec3 muzzle, glm::vec3 forward) const;
    LayerMask ShootMask() const;
    void ShootMissile();
    void SetHpHud();
    // A bite's sound at the point, at a random pitch.
    void PlayMeleeHit(glm::vec3 point);
    void OnDieEnter();
    void SetMuzzleFlash(bool on);

    engine::Routine Damage(engine::Ref<Entity> target, glm::vec3 origin, glm::vec3 forward);
    engine::Routine DelayAttack(engine::Ref<Entity> target, glm::vec3 hitPoint, glm::vec3 origin,
                                glm::vec3 forward, glm::vec3 shotFrom);
    engine::Routine ShootMissileSequenced();

    // The turret, drawn back from `joint` by the recoil.
    engine::Ref<engine::Node> head;
    engine::Ref<engine::Node> joint;
    engine::Ref<engine::Node> shootPoint;
    engine::Ref<engine::ParticleSystem> muzzleParticle;
    engine::Ref<engine::Light> muzzleLight;
    // Degrees per second.
    float turretSpeed = 90.f;
    // Seconds between shots.
    float shotInterval = 0.8f;
    int splashRadius = 6;
    glm::vec3 targetPos{0.f};
    engine::RayHit hitData;
    // Game time of the last shot; 0, so the gun is ready at once.
    double shoootTime = 0.0;
    float headPullbackMag = 0.f;
    engine::Ref<engine::AudioSource> audTurret;
    engine::Ref<engine::AudioSource> audShoot;
    engine::Ref<engine::AudioSource> audReload;
    engine::Ref<engine::AudioSource> audDestroy;
    std::vector<engine::Ref<engine::AudioSource>> audHit;
    engine::Ref<engine::AudioSource> audUpgradeDamage;
    engine::Ref<engine::AudioSource> audUpgradeDefence;
    engine::Ref<engine::AudioSource> audUpgradeSpeed;
    // Used in turn by the salvos.
    std::vector<engine::Ref<engine::Node>> missilePoint;
    int missilePointIndex = 0;
    // Game time of the last salvo's start, and the wait before the next one.
    double missileTime = 0.0;
    float missileDelay = 0.f;
    engine::Ref<Entity> lastMissileTarget;
    // While set, salvos keep their rhythm but launch nothing.
    bool stopMissile = false;
    bool hasNotified70 = false;
    bool hasNotified35 = false;
    // The three HUD hull materials; their "_Color" pulses.
    std::vector<std::shared_ptr<engine::Material>> hpHudMat;
    // The wreck's fire.
    engine::Ref<engine::Object> explosion;
    std::shared_ptr<engine::Material> tankMatDestroy;
    // Where the anti-missile turrets are mounted.
    engine::Ref<engine::Node> antiMissileHolder;
    // The turrets at upgrade level 0 and their reach, in units.
    int antiMissileCount = 1;
    int antiMissileRange = 140;
};

} // namespace game
