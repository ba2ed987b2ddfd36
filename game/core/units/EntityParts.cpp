/*
 * Throws the pieces of a unit apart and puts them back for reuse. SetParts collects the children
 * of the part parent and remembers their local poses, InitParts restores those poses and draws new
 * random flights, and UpdateParts moves the pieces each time it is called. The arrays run in
 * parallel, so one index means the same piece in each of them.
 */
#include "game/core/units/Entity.h"

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "game/core/manager/Manager.h"
#include "game/core/util/Drawn.h"

namespace game {

void Entity::SetParts() {
    parts.clear();
    renderExp.clear();
    partInitialPos.clear();
    partInitialRot.clear();
    if (const engine::Node* parent = partParent.Get()) {
        const size_t count = parent->Children().size();
        parts.reserve(count);
        partInitialPos.reserve(count);
        partInitialRot.reserve(count);
        renderExp.reserve(count);
        for (engine::Node* part : parent->Children()) {
            parts.emplace_back(part);
            partInitialPos.push_back(part->LocalPosition());
            partInitialRot.push_back(part->LocalRotation());
            // Added even when the piece has no renderer, so the indices stay in step.
            renderExp.emplace_back(part->GetObject().GetComponent<engine::MeshRenderer>());
        }
    }
    const size_t n = parts.size();
    // Sized here so that InitParts can write by index; without a part parent they end up empty.
    partDirection.assign(n, glm::vec3(0.f));
    partMagnitude.assign(n, 0.f);
    partSpeed.assign(n, 0);
}

void Entity::InitParts() {
    const glm::vec3 up(0.f, 1.f, 0.f);
    const glm::vec3 right(1.f, 0.f, 0.f);
    for (size_t i = 0; i < parts.size(); ++i) {
        partSpeed[i] = engine::Random::Int(220, 250);
        if (engine::Node* part = parts[i].Get()) {
            part->SetLocalPosition(partInitialPos[i]);
            part->SetLocalRotation(partInitialRot[i]);
        }
        // Up is tilted about the right axis by a random angle, then spun about the vertical by
        // another, which can point the piece in any direction, downwards included.
        glm::vec3 dir =
            Manager::GetVectorRotatedAround(up, static_cast<float>(engine::Random::Int(0, 360)), right);
        dir = Manager::GetVectorRotatedAlongY(dir, static_cast<float>(engine::Random::Int(0, 360)));
        partDirection[i] = dir;
        partMagnitude[i] = glm::length(dir) * static_cast<float>(engine::Random::Int(1, 5));
    }
    // UpdateParts keeps lowering this, so a new burst must start from zero.
    partGravity = 0.f;
}

void Entity::UpdateParts() {
    // The flying chunks carry nothing but meshes and nothing else reads their poses. InitParts puts
    // them back.
    if (!IsDrawn()) return;
    const float dt = engine::Clock::DeltaTime();
    const glm::vec3 up(0.f, 1.f, 0.f);
    // With 10 parts and a 0.02 s frame, each pass lowers the pull by 0.1 and the whole call by 1.
    // Later parts in the list therefore feel slightly more of it than earlier ones.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (engine::Node* part = parts[i].Get()) {
            // A zero axis has no rotation to give.
            if (glm::dot(partDirection[i], partDirection[i]) > 0.f)
                part->RotateAround(part->Position(), partDirection[i],
                                   static_cast<float>(partSpeed[i]) * partMagnitude[i] * dt);
            part->SetPosition(part->Position() +
                              (partDirection[i] * static_cast<float>(partSpeed[i]) + up * partGravity) * dt);
        }
        // The pull is shared and lowered once per part, so it grows with the number of parts.
        partGravity -= 5.f * dt;
    }
}

} // namespace game
