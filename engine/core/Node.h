#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/BlockRecycler.h"

namespace engine {

class Object;

// The pose of an object: local position, rotation and scale under an optional parent, with the
// world forms derived on demand and cached until something above them moves.
class Node {
public:
    explicit Node(Object& owner) : owner(&owner) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Object& GetObject() const { return *owner; }

    // World pose.
    glm::vec3 Position() const {
        if (stale & kStalePosition) RecomputePosition();
        return worldPosition;
    }
    void SetPosition(glm::vec3 p);
    glm::quat Rotation() const {
        if (stale & kStaleRotation) RecomputeRotation();
        return worldRotation;
    }
    void SetRotation(const glm::quat& q);
    glm::vec3 EulerAngles() const;
    void SetEulerAngles(glm::vec3 degrees);
    // Product of the scales up the chain; ignores any shear from rotated, unevenly scaled parents.
    glm::vec3 LossyScale() const {
        if (stale & kStaleRotation) RecomputeRotation();
        return worldScale;
    }
    void SetPositionAndRotation(glm::vec3 p, const glm::quat& q);

    // Local pose.
    glm::vec3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(glm::vec3 p);
    glm::quat LocalRotation() const { return localRotation; }
    void SetLocalRotation(const glm::quat& q);
    glm::vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(glm::vec3 degrees);
    glm::vec3 LocalScale() const { return localScale; }
    void SetLocalScale(glm::vec3 s);

    // Axes of the world rotation.
    glm::vec3 Forward() const;
    glm::vec3 Right() const;
    glm::vec3 Up() const;
    void SetForward(glm::vec3 forward);

    const glm::mat4& LocalToWorld() const;
    glm::mat4 WorldToLocal() const;

    // Hierarchy.
    Node* Parent() const { return parent; }
    // Keeps the world pose and recomputes the local one; nullptr detaches.
    void SetParent(Node* newParent, bool keepWorldPose = true);
    size_t ChildCount() const { return children.size(); }
    Node* GetChild(size_t i) const { return i < children.size() ? children[i] : nullptr; }
    const ListVector<Node*>& Children() const { return children; }
    // Room for this many children in all, for a builder that knows how many are coming.
    void ReserveChildren(size_t count) { children.reserve(count); }
    Node* Root();
    bool IsChildOf(const Node* ancestor) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    Node* Find(std::string_view path) const;

    // Operations.
    void Translate(glm::vec3 delta, bool worldSpace = false);
    // Turns about the node's own axes, or about world axes.
    void Rotate(glm::vec3 eulerDegrees, bool worldSpace = false);
    void Rotate(glm::vec3 axis, float degrees, bool worldSpace = false);
    void RotateAround(glm::vec3 point, glm::vec3 axis, float degrees);
    // A target at the node's own position leaves the rotation unchanged.
    void LookAt(glm::vec3 point, glm::vec3 worldUp = {0.f, 1.f, 0.f});

    // The world position this node will have once its parent, a root, stands at `parentPosition`
    // turned by `parentRotation` (normalised, as a root keeps it) with its own scale: worked out by the
    // very sums the node will use then, for a step that reads it before the parent's pose is written.
    // The parent's matrix is left to be built from its rotation when next asked for.
    glm::vec3 PositionUnderRootAt(glm::vec3 parentPosition, const glm::quat& parentRotation) const;

    // For a step that moves or turns a node several times and reads its pose back in between: the
    // local pose a world-space write would store, and the world pose the node would work out from a
    // local one, by the very sums the setters and getters use. The step writes only the last local
    // pose, with SetLocalPositionAndRotation.
    glm::vec3 LocalPositionFor(glm::vec3 p) const;
    glm::quat LocalRotationFor(const glm::quat& q) const;
    glm::vec3 PositionFromLocal(glm::vec3 local) const;
    glm::quat RotationFromLocal(const glm::quat& local) const;
    // Keeps a rotation from LocalRotationFor as it stands: normalising it again could move its bits.
    void SetLocalPositionAndRotation(glm::vec3 p, const glm::quat& normalised);

    glm::vec3 TransformPoint(glm::vec3 p) const;
    glm::vec3 InverseTransformPoint(glm::vec3 p) const;
    glm::vec3 TransformDirection(glm::vec3 d) const;
    glm::vec3 InverseTransformDirection(glm::vec3 d) const;
    glm::vec3 TransformVector(glm::vec3 v) const;

    // Grows on every change to this node's world pose, its parents' included; renderers and colliders
    // compare it.
    uint64_t Version() const;

private:
    friend class World;
    friend class Object;
    // How far a write reaches below the node: a move leaves every rotation under it standing (and with
    // them the scales and forward axes), a turn or a new scale leaves nothing.
    static constexpr uint8_t kMarkMoved = 1, kMarkAll = 2;
    void MarkDirty(uint8_t mark);
    [[gnu::noinline]] void SetPositionAndRotationUnderParent(glm::vec3 p, const glm::quat& q);
    // Marks the node and its subtree stale that far, the parts of it already marked so left alone.
    template <uint8_t kMark> void MarkSubtree();
    // Most reads find the cached pose current; only a stale one pays for the call.
    void UpdateWorld() const {
        if (stale & kStalePosition) RecomputePosition();
        if (stale & kStaleRotation) RecomputeRotation();
    }
    // Each part of the world pose is worked out on its own when first asked for, from the same inputs
    // by the same sums as ever: a position read alone (a unit's centre) leaves the rotation to wait,
    // and a direction read alone (a camera's forward) needs no matrix above it.
    void RecomputePosition() const;
    void RecomputeRotation() const;
    void TakeLocalPose() const;
    const glm::mat4& WorldMatrix() const {
        if (stale & kStaleMatrix) RebuildMatrix();
        return world;
    }
    void RebuildMatrix() const;
    [[gnu::noinline]] void RebuildWholeMatrix() const;
    void DetachFromParent();

    // With the node where its object holds it, a root's write (the local pose, its version, its marks) and
    // a flush's read of the local pose touch the object's first two lines and no others: the parent, its
    // owner and the owner's flags in the first, everything from the local position to the world position in
    // the second.
    Object* owner;
    Node* parent = nullptr;
    glm::vec3 localPosition{0.f};
    glm::quat localRotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 localScale{1.f};
    // The change count when this node was last moved itself; a parent's move shows in the parent's.
    uint64_t version = 1;

    // Which parts of the world pose are out of date: the position, the rotation with the scale, the
    // matrix and the forward axis. A node's matrix is built only when asked for: most moves are read back as position
    // and rotation alone (colliders, the next frame's logic).
    static constexpr uint8_t kStalePosition = 1, kStaleRotation = 2, kStaleMatrix = 4, kStaleForward = 8;
    static constexpr uint8_t kStaleAll = kStalePosition | kStaleRotation | kStaleMatrix | kStaleForward;
    static constexpr uint8_t kStaleMoved = kStalePosition | kStaleMatrix;
    mutable uint8_t stale = kStaleAll;
    // How far this node and everything under it are already stale, with every object among them with
    // watchers queued for them: kMarkMoved, their positions and matrices; kMarkAll, every part. Marking
    // the subtree again that far or less has nothing left to do. Any part of a node is worked out only
    // after the parts of its parent it is made from, and each such step clears this; a flush that
    // leaves a node stale brings it up to date.
    mutable uint8_t subtreeMark = 0;
    // The same for everything under this node, itself left out: a node read or flushed since it was last
    // marked (a unit's root, each frame) is marked again without walking parts under it that are still
    // marked. A part under it whose mark goes, or a new one, clears it. With nothing under it, it holds
    // as far as it goes, so that a childless node's write need not look at its list of children.
    mutable uint8_t belowMark = kMarkAll;
    mutable glm::vec3 worldPosition{0.f};
    mutable glm::quat worldRotation{1.f, 0.f, 0.f, 0.f};
    mutable glm::vec3 worldScale{1.f};
    // The forward axis is asked for far more often than the rotation changes (aiming, cameras).
    mutable glm::vec3 worldForward{0.f, 0.f, 1.f};
    static inline uint64_t changeCount = 1;
    ListVector<Node*> children;
    // The rotation and scale the columns of Trs(local pose) were last built from: units move far more
    // often than they turn, parts under them turn less often than their parents move, and while both
    // hold to the bit only the translation column needs writing. A root's columns are its matrix's, a
    // child's are kept in `local`.
    mutable glm::quat basisRotation{1.f, 0.f, 0.f, 0.f};
    mutable glm::vec3 basisScale{1.f};
    // The root's matrix columns were built from them (not from a parent's matrix, as under a parent).
    mutable bool hasRootBasis = true;
    // `local`'s columns were built from them.
    mutable bool hasLocalBasis = false;
    // Last: the pose above is what most frames read, and fits in fewer cache lines without these.
    mutable glm::mat4 world{1.f};
    // A child's own matrix, Trs(local pose), which its parent's matrix multiplies.
    mutable glm::mat4 local{1.f};
};

} // namespace engine
