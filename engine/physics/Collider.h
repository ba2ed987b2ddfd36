#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace engine {

class CollisionWorld;
namespace collision {
struct Collider;
} // namespace collision

// A ray target on an object: its shape follows the node's pose and scale and takes the object's layer.
// It is seen only while it is enabled and its object is active.
class Collider : public Component {
    // First, on the line of the component that a flush reads to find its pose sync: the sync reads
    // nothing else of the component, and everything else it needs from the record.
    collision::Collider* record = nullptr;

public:
    void OnCreate() override;
    void OnActivate() override { Refresh(); }
    void OnDeactivate() override { Refresh(); }
    void OnDestroy() override;
    void OnEnabledChanged() override { Refresh(); }
    void OnTransformChanged() override;

    uint32_t Id() const { return id; }
    // The shape's offset from the node, in local space.
    glm::vec3 center{0.f};

protected:
    virtual uint32_t CreateShape() = 0;
    // Replaces the shape after its parameters changed.
    void Rebuild();

private:
    void Refresh();
    // Makes the shape and takes its record, which every pose sync goes to directly.
    void Make();
    // How a flush hands over the pose while the collider is its object's only watcher.
    static void SyncPose(Component& watcher, const glm::vec3& position, const glm::quat& rotation,
                         const glm::vec3& scale);
    void Sync(collision::Collider& r, const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);
    [[gnu::noinline]] void SyncToNewLayer(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale);
    uint32_t id = 0;
};

} // namespace engine
