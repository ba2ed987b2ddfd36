#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Math.h"
#include "engine/core/Node.h"

namespace game {

// A unit's steps of one frame (turn to a point, walk, lean onto the ground) taken on the pose they
// leave and written to its node once, by Write. A root node keeps exactly what it is given (a
// rotation normalised), so each step reads here what it would have read back from the node after the
// step before. A node under another one works its world pose out from its parent's: each step is
// written through at once.
class PivotPose {
public:
    explicit PivotPose(engine::Node& node) : node(node), isHeld(node.Parent() == nullptr) {
        if (!isHeld) return;
        position = node.Position();
        rotation = node.Rotation();
    }
    PivotPose(const PivotPose&) = delete;
    PivotPose& operator=(const PivotPose&) = delete;

    const engine::Node& Node() const { return node; }
    glm::vec3 Position() const { return isHeld ? position : node.Position(); }
    glm::quat Rotation() const { return isHeld ? rotation : node.Rotation(); }
    // As the node works them out from its rotation.
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 Forward() const { return isHeld ? rotation * glm::vec3(0, 0, 1) : node.Forward(); }

    void SetPosition(glm::vec3 p) {
        if (!isHeld) {
            node.SetPosition(p);
            return;
        }
        position = p;
        isMoved = true;
    }
    void SetRotation(const glm::quat& q) {
        if (!isHeld) {
            node.SetRotation(q);
            return;
        }
        // Normalised as the node normalises what it is given; the node then takes it as it stands.
        rotation = glm::normalize(q);
        isTurned = true;
    }
    // As the node's own RotateAround and LookAt.
    void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
        if (!isHeld) {
            node.RotateAround(point, axis, degrees);
            return;
        }
        const glm::quat r = engine::math::AngleAxis(degrees, axis);
        SetPosition(point + r * (position - point));
        SetRotation(r * rotation);
    }
    void LookAt(glm::vec3 point) {
        const glm::vec3 dir = point - Position();
        LookAlong(dir, glm::length(dir));
    }
    // LookAt for the direction from the pose's position to the point, whose glm::length the caller
    // has already taken.
    void LookAlong(glm::vec3 dir, float length) {
        if (length < engine::math::kEpsilon) return;
        // A point at the pose's own height, as the units look at each other, leaves y at +0.
        const bool isLevel = std::bit_cast<uint32_t>(dir.y) == 0u;
        SetRotation(isLevel ? engine::math::LookRotationLevel(dir, length)
                            : engine::math::LookRotation(dir, length, glm::vec3(0.f, 1.f, 0.f)));
    }

    // Where `child` will stand once the pose is written. A node directly under a held pose is worked
    // out now, by the sums it will itself use then, so that a probe from it needs no write before the
    // pose's last step; any other is written to first and read back (as is any child while nothing
    // waits to be written).
    glm::vec3 ChildPosition(const engine::Node& child) {
        if (isHeld && (isMoved || isTurned) && child.Parent() == &node)
            return child.PositionUnderRootAt(position, rotation);
        Write();
        return child.Position();
    }

    void Write() {
        // Only a held pose has anything to write, and a root's world pose is its local one.
        assert(!(isMoved || isTurned) || node.Parent() == nullptr);
        if (isTurned)
            node.SetLocalPositionAndRotation(isMoved ? position : node.LocalPosition(), rotation);
        else if (isMoved)
            node.SetLocalPosition(position);
        isMoved = isTurned = false;
    }

private:
    engine::Node& node;
    const bool isHeld;
    bool isMoved = false;
    bool isTurned = false;
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

} // namespace game
