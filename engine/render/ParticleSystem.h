#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

class Material;

// Camera-facing quads, simulated on the CPU by the frame's game-time step (so a paused game freezes
// them), headless too. IsPlaying means emitting: true from Play until Stop, or until a non-looping
// emission has run its duration. Stop ends emission and lets live particles finish their lives.
// Deactivation stops and clears it; activation plays it again when isPlayOnActivation is set.
class ParticleSystem : public Component {
public:
    struct Particle {
        glm::vec3 position{0.f}; // world space, or the node's space when isWorldSpace is off
        glm::vec3 velocity{0.f};
        float age = 0.f;
        float lifetime = 1.f;
        float size = 1.f;
    };

    // Buffers with room for `room` particles each wait, with their memory, until there are `count` spare
    // in all: systems made in play beyond the most alive so far take one of them rather than the heap.
    static void KeepSpareBuffers(size_t count, int room);

    ~ParticleSystem() override;
    void OnCreate() override;
    void OnDestroy() override;
    void OnActivate() override;
    void OnDeactivate() override;

    // ---- Settings ----
    float duration = 1.f; // one emission cycle, seconds
    bool isLooping = true;
    bool isPlayOnActivation = true;
    float emissionRate = 10.f;  // particles per second while emitting
    int burstCount = 0;         // emitted at the start of every cycle
    float lifetime = 1.f;       // seconds
    float lifetimeJitter = 0.f; // share of the lifetime taken off at random, 0..1
    float startSize = 0.5f;
    float endSizeScale = 1.f; // size at the end of life, times startSize
    float startSpeed = 2.f;
    float spreadAngle = 25.f; // half-angle of the cone about the node's forward axis, degrees
    float shapeRadius = 0.f;  // particles start within a ball of this radius
    float gravity = 0.f;      // downward acceleration, m/s^2
    glm::vec4 startColor{1.f};
    glm::vec4 endColor{1.f, 1.f, 1.f, 0.f}; // colour over life runs from start to end
    static constexpr int kDefaultMaxParticles = 1000;
    int maxParticles = kDefaultMaxParticles;
    bool isWorldSpace = true;
    // Additive when null; the material's colour multiplies the particles' colour.
    std::shared_ptr<Material> material;

    // ---- Control ----
    // Starts emitting from the beginning of a cycle; nothing when already emitting.
    void Play();
    void Stop();
    // Stops and removes every live particle.
    void Clear();
    // Emits count particles now, emitting or not.
    void Emit(int count);
    bool IsPlaying() const { return isPlaying; }
    // Emitting, or particles left.
    bool IsAlive() const { return isPlaying || !particles.empty(); }
    int ParticleCount() const { return static_cast<int>(particles.size()); }
    const std::vector<Particle>& Particles() const { return particles; }
    glm::vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    // Ages, moves and emits by dt seconds; the renderer calls it once per frame.
    void Simulate(float dt);
    void Seed(uint32_t seed) { rng = seed ? seed : 1u; }

private:
    friend class Renderer;
    float Random01();
    void Spawn(int count);

    std::vector<Particle> particles;
    bool isPlaying = false;
    bool isBurstDue = false;
    float cycleTime = 0.f;
    double emitCarry = 0.0;
    uint32_t rng = 1u;
    int32_t renderSlot = -1;
};

} // namespace engine
