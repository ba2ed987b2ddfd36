#pragma once

#include "engine/physics/RayHit.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

namespace collision {
struct Collider;
} // namespace collision

// Ray queries against colliders, with no dynamics and no contacts. Every collider is a ray target.
//
// A collider is a shape in its node's local space plus the node's pose. Ids are never 0 and are not
// handed out again while the collider lives; calls with a destroyed or unknown id do nothing.
//
// Queries see the poses as they are at the moment of the query: SetPose takes effect at once. The world
// is not thread-safe, queries included.
class CollisionWorld {
public:
    static constexpr float kUnlimited = std::numeric_limits<float>::infinity();

    CollisionWorld();
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // `center` is the shape's offset from the node origin, in the node's local space (so it is scaled and
    // turned with the node). New colliders sit at the origin, unrotated, unscaled, enabled, on layer 0.
    uint32_t CreateBox(glm::vec3 center, glm::vec3 halfExtents);
    uint32_t CreateSphere(glm::vec3 center, float radius);
    // `height` is the overall length from tip to tip along `axis` (0 x, 1 y, 2 z); the straight part is
    // height - 2 * radius, never less than 0.
    uint32_t CreateCapsule(glm::vec3 center, float radius, float height, int axis);
    // The data is copied. Triangles are hit from both sides. Bad triangles (indices out of range,
    // non-finite vertices) are dropped with a log line; a mesh with no triangles is never hit.
    uint32_t CreateTriangleMesh(std::span<const glm::vec3> vertices, std::span<const uint32_t> indices);
    // Starts making the search tree of a mesh that colliders will soon be made from, on a thread of its
    // own: the first collider made from the same vertices and triangles takes it (waiting for it if it
    // is not done yet) and the main thread goes on meanwhile. The tree is the one the collider would
    // have made. Nothing is done for a mesh with bad triangles (the collider logs them when it is made).
    void PrepareTriangleMesh(std::span<const glm::vec3> vertices, std::span<const uint32_t> indices);
    // Replaces the triangles of a mesh collider after its mesh was edited; pose, layer and flags stay.
    void SetTriangleMesh(uint32_t id, std::span<const glm::vec3> vertices, std::span<const uint32_t> indices);
    // Samples are row-major with x fastest: heights[x + z * countX]. The local origin is sample (0, 0), x
    // runs along +X and z along +Z, and a sample's local height is its value. The data is copied. The
    // sign of the node's scale is ignored for height fields.
    uint32_t CreateHeightField(int countX, int countZ, std::span<const float> heights, float spacingX,
                               float spacingZ);
    void Destroy(uint32_t id);
    // Room for `count` colliders at once in the lists a new collider joins, taken at a level's start.
    // Memory only: the tables whose order a query reads are left to grow as they did.
    void ReserveColliders(size_t count);

    // The node's world pose. The scale is applied to the shape (the node's lossy scale): a box scales per
    // axis, a sphere by the largest axis, a capsule's length by its axis and its radius by the larger of
    // the other two. A collider whose scale has an axis near zero, or whose pose is not finite, cannot be
    // hit until a usable pose arrives.
    void SetPose(uint32_t id, glm::vec3 position, glm::quat rotation, glm::vec3 scale);
    // The collider's own record, for a caller that sets its pose on every move and so skips the lookup by
    // id; null for an unknown id. It stays valid until the collider is destroyed or the world goes.
    collision::Collider* RecordOf(uint32_t id) const;
    // By reference: the pose is compared bit for bit as it lies in memory.
    void SetPose(collision::Collider& record, const glm::vec3& position, const glm::quat& rotation,
                 const glm::vec3& scale);
    void SetEnabled(uint32_t id, bool enabled);
    // 0..31; the collider is seen by masks with bit `layer`.
    void SetLayer(uint32_t id, int layer);
    void SetUser(uint32_t id, void* user);

    bool Contains(uint32_t id) const;
    void* GetUser(uint32_t id) const;

    // The closest hit on the ray from `origin` along `direction` (normalised here) within maxLength,
    // counting colliders whose layer bit is in `mask`. A zero direction or a length <= 0 is a miss. A ray
    // that starts inside a box, sphere or capsule passes out of it unless `insideStart` says Hit. Does not
    // allocate.
    RayHit Raycast(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                   InsideStart insideStart = InsideStart::PassOut) const {
        // Straight up or down, as the ground's rays are, has a way of its own, and one more onto the
        // ground's height fields or meshes; a direction known where the call is made chooses it there.
        // (x and z both zeros of either sign: their bits but the signs.)
        if (((std::bit_cast<uint32_t>(direction.x) | std::bit_cast<uint32_t>(direction.z)) << 1) == 0) {
            // The ray's own tests but for the origin's (which the lists make), here, where a direction and
            // a length known at the call answer them at once. Every collider such lists hold is a field or
            // a mesh, so that `insideStart` has nothing to say.
            const float y = std::abs(direction.y);
            if (mask != 0 && maxLength > 0.f && static_cast<double>(y) >= kMinStraightY &&
                y <= std::numeric_limits<float>::max()) {
                if (mask == fieldRayMask) return RaycastFields(origin, direction, maxLength, mask);
                if (mask == meshRayMask) return RaycastMeshes(origin, direction, maxLength, mask);
            }
            return RaycastStraight(origin, direction, maxLength, mask, insideStart);
        }
        return RaycastSlanted(origin, direction, maxLength, mask, insideStart);
    }
    // Whether anything is hit, under the same rules.
    bool RayAny(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask,
                InsideStart insideStart = InsideStart::PassOut) const;

    glm::vec3 gravity{0.f, -9.81f, 0.f};

    // Rays are answered here: a grid in x and z finds the colliders near the ray, and boxes, spheres,
    // capsules and height fields are solved exactly in double (meshes by Bullet's own test). Turned on,
    // Bullet's broadphase and Bullet's own tests answer every query instead (slower, about 1 cm off on
    // boxes, blind on a height field's far edge, and a ray from inside a solid hits it or not as Bullet
    // sees it, whatever `insideStart` says); kept to compare the two.
    bool isBulletNarrowphaseOnly = false;
    // Straight up or down, the closest hit of a mask whose colliders stand still (the ground) comes from
    // lists of them by where they stand in x and z, made on the mask's second such ray since they last
    // changed. Turned off, every ray walks the grid; the answers are the same to the bit. Kept to compare.
    bool isColumnListUsed = true;
    // A slanted closest-hit ray (Raycast with x or z not a zero) walks the grid with shortcuts for its
    // kind: a direction with no zero component has a walk of its own. Turned off, every such ray walks
    // each level the general way; the answers are the same to the bit. Kept to compare.
    bool isSlantedWalkShortcut = true;
    // Whether such lists are made for `mask` now, so that its next vertical ray is answered from them.
    bool HasColumnList(uint32_t mask) const;

private:
    // Raycast with the direction's x and z zeros (of either sign), and with either of them not.
    RayHit RaycastStraight(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                           InsideStart insideStart) const;
    RayHit RaycastSlanted(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                          InsideStart insideStart) const;
    // A straight ray of the mask whose lists hold unturned height fields alone (`fieldRayMask`), its
    // direction's y and its length usable. (By reference: the parts are read one by one.)
    RayHit RaycastFields(const glm::vec3& origin, const glm::vec3& direction, float maxLength, uint32_t mask) const;
    // The same for the mask whose lists hold meshes alone (`meshRayMask`).
    RayHit RaycastMeshes(const glm::vec3& origin, const glm::vec3& direction, float maxLength, uint32_t mask) const;
    // The switches and the origin allow a ray the inline entry sent there to take the lists.
    bool IsListRayUsable(const glm::vec3& origin) const;
    // The least |y| of a usable straight direction (a direction's least length).
    static constexpr double kMinStraightY = 1e-5;

    struct Impl;
    std::unique_ptr<Impl> impl;
    // The mask whose vertical rays' lists are made and hold unturned height fields alone, else 0; kept
    // by the lists themselves (they are made and dropped inside queries and changes).
    mutable uint32_t fieldRayMask = 0;
    // The same for lists that hold meshes alone.
    mutable uint32_t meshRayMask = 0;
};

} // namespace engine
