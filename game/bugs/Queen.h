#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/ClipId.h"
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/physics/RayHit.h"

namespace engine {
class AudioClip;
class ClipPlayer;
class FieldReader;
} // namespace engine

namespace game {

class Entity;
class HostSpawn;
class PoolDeactivateIn;

// The breeding host. She climbs out like the common creature but never bites: she wanders around
// her target in wide sidesteps while her host spawner sends out waves of her brood for as long as
// she lives. A red radar ring marks her and the camera rumbles faintly; her body stays where she
// falls.
class Queen : public engine::Component {
public:
    using ProcessBehavior = void (Queen::*)();

    Queen();

    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

    void Init();

    // ---- Hooks installed into the Entity ----
    void OnCrawlEnter(glm::vec3 center, const engine::RayHit& rayHit, glm::vec3 spawnPoint);
    void DamagedEffect(glm::vec3 point, glm::vec3 normal, glm::vec3 origin, bool isHeavyDamage);
    void OnDieEnter();

    // ---- Operations ----
    void GetOriginal();
    void SetOriginal();
    void SetSize();
    void SetAnimSpeedNormal();
    void Reset();
    void SetMoveSpeed(int min, int max);
    engine::Routine Heavylifting();
    void CrawlRotate();

    // ---- States ----
    void Crawl();
    void OnIdleEnter();
    void Idle();
    void OnHesitateEnter();
    void Hesitate();
    void Die();

    // ---- Template values ----
    engine::Node* t = nullptr;
    engine::Ref<Entity> entity;
    engine::Ref<engine::ClipPlayer> ani;
    // The walk, played nearly every frame, found once.
    engine::ClipId walkClip;
    std::array<int, 2> murmurInterval{4, 9};
    engine::ListVector<engine::AudioClip*> sfMurmur;
    float customSize = 1.f;
    engine::Ref<PoolDeactivateIn> pool;
    // Degrees per second of her turns.
    int rotSpeed = 60;
    engine::Ref<HostSpawn> hostSpawn;

    // ---- Own state ----
    ProcessBehavior processBehavior = nullptr;
    float initialWalkSpeed = 1.f;
    glm::vec3 originalScale{1.f};
    float originalSpeed = 0.f;
    float originalRange = 0.f;
    float hesitateTime = 0.f;
    float hesitateDelay = 0.f;
    float hesitateDirTime = 0.f;
    float hesitateDirDelay = 0.f;
    bool hesitateDir = false;
    int hesitateAngle = 0;
    bool canGetHesitateAngle = false;
    glm::vec3 crawlCenter{0.f};
    float lastCrawlAngle = 0.f;
    float dieTime = 0.f;

    static void ReadFields(Queen& c, engine::FieldReader& f);

private:
    void PlayClip(const char* clip);
    void PlayClip(engine::ClipId clip);
    bool IsAnyClipPlaying() const;
};

} // namespace game
