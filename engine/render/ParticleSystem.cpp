#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/MaterialFields.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"

namespace engine {

namespace {

// The particle buffers of systems since destroyed, with their memory: effects come and go with the
// units that carry them all through play, and a new one takes a buffer an old one left.
std::vector<std::vector<ParticleSystem::Particle>>& SpareBuffers() {
    // Never destroyed: a system freed while the program exits still finds it.
    static auto* spare = new std::vector<std::vector<ParticleSystem::Particle>>();
    return *spare;
}

size_t RoomFor(int maxParticles) {
    return static_cast<size_t>(std::clamp(maxParticles, 0, 4096));
}

} // namespace

void ParticleSystem::KeepSpareBuffers(size_t count, int room) {
    std::vector<std::vector<Particle>>& spare = SpareBuffers();
    spare.reserve(2 * count); // the destroyed systems' buffers come back to it as well
    while (spare.size() < count) {
        spare.emplace_back();
        spare.back().reserve(RoomFor(room));
    }
}

ParticleSystem::~ParticleSystem() {
    Renderer::Remove(this);
    if (particles.capacity() == 0) return;
    particles.clear();
    SpareBuffers().push_back(std::move(particles));
}

void ParticleSystem::OnCreate() {
    // Particles draw their own random numbers, so effects never shift the game's random sequence.
    Seed(static_cast<uint32_t>(Serial() * 2654435761u) ^ 0x9e3779b9u);
    const size_t room = RoomFor(maxParticles);
    // The smallest spare buffer with room enough, so that large ones stay for the systems that need them.
    std::vector<std::vector<Particle>>& spare = SpareBuffers();
    size_t best = spare.size();
    for (size_t i = 0; i < spare.size(); ++i)
        if (spare[i].capacity() >= room && (best == spare.size() || spare[i].capacity() < spare[best].capacity()))
            best = i;
    if (room > 0 && best < spare.size()) {
        particles.swap(spare[best]);
        spare[best].swap(spare.back());
        spare.pop_back();
    }
    particles.reserve(room);
    Renderer::Add(this);
}

void ParticleSystem::OnDestroy() {
    Renderer::Remove(this);
}

void ParticleSystem::OnActivate() {
    if (isPlayOnActivation) Play();
}

void ParticleSystem::OnDeactivate() {
    Clear();
}

void ParticleSystem::Play() {
    if (isPlaying) return;
    isPlaying = true;
    isBurstDue = burstCount > 0;
    cycleTime = 0.f;
    emitCarry = 0.0;
}

void ParticleSystem::Stop() {
    isPlaying = false;
    isBurstDue = false;
}

void ParticleSystem::Clear() {
    Stop();
    particles.clear();
}

void ParticleSystem::Emit(int count) {
    Spawn(count);
}

float ParticleSystem::Random01() {
    // xorshift32: small, fast and independent of every other system.
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return static_cast<float>(rng >> 8) * (1.f / 16777216.f);
}

void ParticleSystem::Spawn(int count) {
    if (count <= 0) return;
    const Node& node = GetNode();
    const glm::vec3 forward = isWorldSpace ? node.Forward() : glm::vec3(0, 0, 1);
    const glm::vec3 right = isWorldSpace ? node.Right() : glm::vec3(1, 0, 0);
    const glm::vec3 up = isWorldSpace ? node.Up() : glm::vec3(0, 1, 0);
    const glm::vec3 origin = isWorldSpace ? node.Position() : glm::vec3(0.f);
    const float cosSpread = std::cos(glm::radians(std::clamp(spreadAngle, 0.f, 180.f)));
    for (int i = 0; i < count && static_cast<int>(particles.size()) < maxParticles; ++i) {
        float cosTheta = 1.f - Random01() * (1.f - cosSpread);
        float sinTheta = std::sqrt(std::max(0.f, 1.f - cosTheta * cosTheta));
        float phi = Random01() * glm::two_pi<float>();
        glm::vec3 dir = forward * cosTheta + (right * std::cos(phi) + up * std::sin(phi)) * sinTheta;
        Particle p;
        p.position = origin;
        if (shapeRadius > 0.f) p.position += dir * (shapeRadius * std::cbrt(Random01()));
        p.velocity = dir * startSpeed;
        p.lifetime = std::max(lifetime * (1.f - lifetimeJitter * Random01()), 1e-3f);
        p.size = startSize;
        particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0.f) dt = 0.f;
    // Ageing first: a particle lives exactly its lifetime of steps.
    size_t n = particles.size();
    for (size_t i = 0; i < n;) {
        Particle& p = particles[i];
        p.age += dt;
        if (p.age >= p.lifetime - 1e-6f) {
            p = particles[n - 1];
            --n;
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    particles.resize(n);

    if (!isPlaying) return;
    float step = dt;
    while (isPlaying) {
        if (isBurstDue) {
            isBurstDue = false;
            Spawn(burstCount);
        }
        const float cycle = std::max(duration, 1e-3f);
        const float left = cycle - cycleTime;
        const float used = std::min(step, left);
        emitCarry += static_cast<double>(emissionRate) * used;
        // A hair of slack so 60 per second at 1/60 s emits one every frame despite rounding.
        int count = static_cast<int>(std::floor(emitCarry + 1e-4));
        emitCarry = std::max(emitCarry - count, 0.0);
        Spawn(count);
        cycleTime += used;
        step -= used;
        if (cycleTime < cycle - 1e-6f) break;
        if (!isLooping) {
            isPlaying = false;
            break;
        }
        cycleTime = 0.f;
        isBurstDue = burstCount > 0;
        if (step <= 0.f) break;
    }
}

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
    return math::Lerp(startColor, endColor, p.age / p.lifetime);
}

float ParticleSystem::SizeOf(const Particle& p) const {
    return p.size * math::Lerp(1.f, endSizeScale, p.age / p.lifetime);
}

IRONHULL_REGISTER_COMPONENT(ParticleSystem, [](ParticleSystem& c, FieldReader& f) {
    ReadRenderEnabled(c, f);
    f("duration", c.duration)("isLooping", c.isLooping)("isPlayOnActivation", c.isPlayOnActivation);
    f("emissionRate", c.emissionRate)("burstCount", c.burstCount)("lifetime", c.lifetime);
    f("lifetimeJitter", c.lifetimeJitter)("startSize", c.startSize)("endSizeScale", c.endSizeScale);
    f("startSpeed", c.startSpeed)("spreadAngle", c.spreadAngle)("shapeRadius", c.shapeRadius)("gravity",
                                                                                              c.gravity);
    f.Color("startColor", c.startColor);
    f.Color("endColor", c.endColor);
    f("maxParticles", c.maxParticles)("isWorldSpace", c.isWorldSpace)("material", c.material);
});

} // namespace engine
