#pragma once

// The collision world's state, shared by its sources: CollisionWorld.cpp (colliders, poses, Bullet's
// side) and CollisionGrid.cpp (the grid and the exact queries' walk). Internal to the collision world.

#include "engine/core/FrameTrail.h"
#include "engine/core/Log.h"
#include "engine/physics/CollisionGrid.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/physics/ExactRayTests.h"
#include "engine/physics/IdTable.h"

#include <btBulletCollisionCommon.h>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <cmath>
#include <future>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace engine::collision {

// A query answered by Bullet alone: its broadphase, and its own test for every shape.
struct BulletQuery : btBroadphaseRayCallback {
    BulletResult result;
    btTransform fromTransform, toTransform;
    glm::dvec3 from{0.0}, delta{0.0};
    int mask = 0;

    BulletQuery(const btVector3& rayFrom, const btVector3& rayTo, uint32_t queryMask) {
        SetFilter(result, queryMask);
        mask = static_cast<int>(queryMask);
        fromTransform.setIdentity();
        fromTransform.setOrigin(rayFrom);
        toTransform.setIdentity();
        toTransform.setOrigin(rayTo);
        from = ToDouble(rayFrom);
        delta = ToDouble(rayTo) - from;

        // The broadphase's cached ray data, set up the way its own ray test expects.
        const btVector3 dir = (rayTo - rayFrom).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(rayTo - rayFrom);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0)) return false;
        if ((proxy->m_collisionFilterGroup & mask) == 0) return true;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        btCollisionWorld::rayTestSingle(fromTransform, toTransform, object, object->getCollisionShape(),
                                        object->getWorldTransform(), result);
        return true;
    }
};

struct Segment {
    glm::dvec3 origin{0.0};
    glm::dvec3 direction{0.0};
    double length = 0.0;
    btVector3 from, to;
};

// Normalises the ray in double; false when it cannot hit anything at all.
[[gnu::always_inline]] inline bool NormaliseRay(glm::vec3 origin, glm::vec3 direction, float maxLength,
                                                Segment& seg) {
    // One component at a time: the vectors come in registers, and a wider read of their spilled halves
    // would wait on the stores.
    const float ox = origin.x, oy = origin.y, oz = origin.z;
    const float fx = direction.x, fy = direction.y, fz = direction.z;
    if (!(maxLength > 0.f)) return false;
    // The direction is finite exactly when its squared length is (a float's square cannot overflow a
    // double, and a sum of squares has no infinities to cancel), which a unit length shows at once; so
    // only the origin is looked at here.
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (!(std::abs(ox) <= kLargest && std::abs(oy) <= kLargest && std::abs(oz) <= kLargest)) return false;
    const double dx = fx, dy = fy, dz = fz;
    const double dLength2 = dx * dx + dy * dy + dz * dz;
    seg.origin.x = ox;
    seg.origin.y = oy;
    seg.origin.z = oz;
    // Most directions come in at unit length already.
    if (dLength2 == 1.0) {
        seg.direction.x = dx;
        seg.direction.y = dy;
        seg.direction.z = dz;
    } else {
        if (!(dLength2 <= std::numeric_limits<double>::max())) return false;
        const double dLength = std::sqrt(dLength2);
        if (!(dLength >= kMinDirection)) return false;
        seg.direction.x = dx / dLength;
        seg.direction.y = dy / dLength;
        seg.direction.z = dz / dLength;
    }
    seg.length = static_cast<double>(maxLength);
    return true;
}

// NormaliseRay for a direction whose x and z are zeros (of either sign), to the bit. The squared length is
// then y's square alone (the zeros square to +0, which leaves a sum as it is), exact in double, so its
// root is |y|: the direction comes out as the two zeros as they were and y's sign, and it is usable when
// |y| is finite and at least kMinDirection (a unit y passes that too).
[[gnu::always_inline]] inline bool NormaliseStraightRay(glm::vec3 origin, glm::vec3 direction, float maxLength,
                                                        Segment& seg) {
    const float ox = origin.x, oy = origin.y, oz = origin.z, fy = direction.y;
    if (!(maxLength > 0.f)) return false;
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (!(std::abs(ox) <= kLargest && std::abs(oy) <= kLargest && std::abs(oz) <= kLargest)) return false;
    const double y = std::abs(static_cast<double>(fy));
    if (!(y >= kMinDirection && y <= static_cast<double>(kLargest))) return false;
    seg.origin.x = ox;
    seg.origin.y = oy;
    seg.origin.z = oz;
    seg.direction.x = direction.x;
    seg.direction.y = fy > 0.f ? 1.0 : -1.0;
    seg.direction.z = direction.z;
    seg.length = static_cast<double>(maxLength);
    return true;
}

// Clips the ray to the world's bounds plus a margin, so that a ray from far away or of unlimited length is
// cast over a short float segment. False when nothing can be hit.
inline bool ClipRay(const btVector3& lo, const btVector3& hi, glm::vec3 origin, glm::vec3 direction,
                    float maxLength, Segment& seg) {
    if (!NormaliseRay(origin, direction, maxLength, seg)) return false;
    double tEnter = 0.0, tExit = seg.length;
    for (int a = 0; a < 3; ++a) {
        const double o = seg.origin[a], v = seg.direction[a];
        const double bMin = static_cast<double>(lo[a]) - kBoundsMargin;
        const double bMax = static_cast<double>(hi[a]) + kBoundsMargin;
        if (v == 0.0) {
            if (o < bMin || o > bMax) return false;
            continue;
        }
        double t0 = (bMin - o) / v, t1 = (bMax - o) / v;
        if (t0 > t1) std::swap(t0, t1);
        tEnter = std::max(tEnter, t0);
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    const glm::dvec3 from = seg.origin + seg.direction * tEnter;
    const glm::dvec3 to = seg.origin + seg.direction * tExit;
    seg.from = ToBt(from);
    seg.to = ToBt(to);
    // Bullet normalises the segment; one that rounds to a point cannot be cast.
    return (seg.to - seg.from).length2() > btScalar(1e-24);
}

// One of Bullet's two broadphase trees, used when Bullet answers whole queries.
struct Tree {
    // Only rays are ever asked for, never pairs: a null pair cache and deferred collision keep moves from
    // looking for overlaps at all.
    btNullPairCache pairCache;
    btDbvtBroadphase broadphase{&pairCache};
    LayerCount layers;
    int count = 0;

    Tree() { broadphase.m_deferedcollide = true; }
};

} // namespace engine::collision

namespace engine {

// Only the collision world's sources include this header.
using namespace collision;

struct CollisionWorld::Impl {
    // Its entries come from the list recycler, like the colliders' own records.
    std::unordered_map<uint32_t, std::unique_ptr<Collider>, std::hash<uint32_t>, std::equal_to<uint32_t>,
                       ListAllocator<std::pair<const uint32_t, std::unique_ptr<Collider>>>>
        colliders;
    IdTable byId;
    uint32_t nextId = 1;
    // Mesh geometry in use, by a hash of its bytes, for colliders made from the same triangles.
    std::unordered_map<size_t, std::vector<std::weak_ptr<const MeshGeometry>>> meshes;
    // The geometry last asked for, most recent first, kept after its last collider is gone: ground tiles
    // come and go as the tank drives, and the same few reliefs come back again and again.
    static constexpr size_t kKeptMeshes = 8;
    std::vector<std::shared_ptr<const MeshGeometry>> keptMeshes;
    // Geometry being made on a thread of its own for colliders to come (PrepareTriangleMesh), by the
    // same hash. Declared after the tables above: a world that goes waits for them first.
    struct PreparedMesh {
        size_t key = 0;
        std::future<std::shared_ptr<MeshGeometry>> made;
    };
    std::vector<PreparedMesh> preparedMeshes;

    // The exact path's broadphase: a grid of levels, hashed into one table of bucket lists, and the
    // colliders no level takes. Only hittable colliders are in it.
    std::array<GridLevel, kGridLevels> levels;
    std::vector<Collider*> buckets;
    uint32_t bucketMask = 0;
    Collider* oversize = nullptr;
    // Bit k: level k holds a collider; queries walk only those.
    uint32_t filledLevels = 0;
    LayerCount oversizeLayers;

    // Vertical closest-hit rays of the ground, answered from lists of its colliders by where they stand
    // (ColumnIndex, CollisionGrid.cpp). Queries make the lists, hence mutable; every grid change that can
    // reorder or change what a mask's walk meets drops them (GridInsert, GridRemove, GridMove, Rehash).
    mutable ColumnIndex columns;
    // The ground rays onto fields, by their order in the frame: the column's spot entry and the cell each
    // read. A unit's ray lands on last frame's cell nearly always, and the cells lie far apart in a large
    // table, so asking for them two rays ahead takes the wait on them off the ray's path.
    using FieldRayTrail = FrameTrail<2, 1024, 2>;
    mutable FieldRayTrail fieldRayTrail;
    // Answers the query from the lists when they hold its mask and its point; false leaves it to the walk.
    [[gnu::always_inline]] bool CastColumn(ExactQuery& query) const {
        const ColumnIndex& ci = columns;
        if (ci.mask != query.mask || !ci.isBuilt) [[unlikely]] {
            if (!PrepareColumns(query.mask)) return false;
        }
        const Collider* const* entry;
        const Collider* const* last;
        if (!ci.EntriesAt(query.origin.x, query.origin.z, entry, last)) return false;
        // Each listed collider is still in the grid and seen by the mask: a change of group or an end takes
        // it out of the grid first, which drops the lists.
        for (; entry != last; ++entry)
            query.TestStraight<true>(**entry);
        return true;
    }
    // The same for a ray whose lists hold unturned height fields alone, the ground's tiles, with no query
    // made: TestStraight's bounds and height tests, the field's solve and Record's first-wins rule, in the
    // lists' order. False leaves the ray to the query (the lists do not hold its point); true answers it,
    // `hit.collider` null for a miss.
    // The lists must be made for the ray's mask and hold fields alone (ColumnIndex::IsFieldsOnly), and
    // `hitCollider` come in null.
    [[gnu::always_inline]] bool CastFieldColumn(const Segment& seg, const Collider*& hitCollider, double& hitT,
                                                const unsigned char*& hitNormal) const {
        const ColumnIndex& ci = columns;
        const double ox = seg.origin.x, oy = seg.origin.y, oz = seg.origin.z, dy = seg.direction.y;
        size_t column;
        if (!ci.ColumnAt(ox, oz, column)) return false;
        FieldRayTrail::Slot& trailed = fieldRayTrail.Next();
        trailed.lines[0] = &ci.spotOf[column];
        double best = seg.length;
        const ColumnIndex::FieldSpot* spot;
        if (const uint16_t at = ci.spotOf[column]) [[likely]] {
            spot = ci.SpotAt(at);
        } else {
            spot = nullptr;
            const uint32_t* seam = ci.seamStarts.data() + column;
            for (const ColumnIndex::SeamPart *part = ci.seamParts.data() + seam[0],
                                             *end = ci.seamParts.data() + seam[1];
                 part != end; ++part)
                if (ox > part->xLo && ox < part->xHi && oz > part->zLo && oz < part->zHi) {
                    spot = part->spot;
                    break;
                }
            if (!spot) {
                CastFieldEntries(column, ox, oy, oz, dy, best, hitCollider, hitT, hitNormal);
                return true;
            }
        }
        // The column's one field, its x and z tests known to pass (FieldSpot): the rest as CastFieldEntries.
        const double y1 = oy + dy * best;
        if (std::max(oy, y1) < spot->boundsMinY || std::min(oy, y1) > spot->boundsMaxY) return true;
        const double u = (ox - spot->x) * spot->inverseX, v = (oz - spot->z) * spot->inverseZ;
        const int i = static_cast<int>(u), j = static_cast<int>(v);
        const double* cell =
            spot->cells +
            Collider::kFieldCellSize * (static_cast<size_t>(i) + static_cast<size_t>(j) * spot->rowCells);
        trailed.lines[1] = cell;
        double t;
        bool isUpper;
        if (!SolveFieldCell(cell, u - i, v - j, oy - spot->y, dy, best, t, isUpper)) return true;
        hitCollider = spot->collider;
        hitT = t;
        hitNormal = Collider::FieldNormal(cell, isUpper);
        return true;
    }
    // CastFieldColumn's way for a column's entries, in their order.
    [[gnu::always_inline]] void CastFieldEntries(size_t column, double ox, double oy, double oz, double dy,
                                                 double best, const Collider*& hitCollider, double& hitT,
                                                 const unsigned char*& hitNormal) const {
        const ColumnIndex& ci = columns;
        const Collider* const* entry;
        const Collider* const* last;
        ci.EntriesOf(column, entry, last);
        for (; entry != last; ++entry) {
            const Collider& c = **entry;
            if (ox < c.boundsMin.x || ox > c.boundsMax.x || oz < c.boundsMin.z || oz > c.boundsMax.z) continue;
            const double y1 = oy + dy * best;
            if (std::max(oy, y1) < c.boundsMin.y || std::min(oy, y1) > c.boundsMax.y) continue;
            double t, slopeX, slopeZ;
            const unsigned char* normal;
            if (!SolveFieldStraight(c, ox - static_cast<double>(c.position.x), oy - static_cast<double>(c.position.y),
                                    oz - static_cast<double>(c.position.z), dy, best, t, normal, slopeX, slopeZ))
                continue;
            if (hitCollider && t >= hitT) continue;
            hitCollider = &c;
            hitT = t;
            hitNormal = normal;
            best = t;
        }
    }
    // The same for a query whose lists hold meshes alone, each entry handed to the mesh's own test
    // (TestStraight's way for a mesh, as it stands).
    // The lists must be made for the query's mask and hold meshes alone (ColumnIndex::IsMeshesOnly).
    // `kept`: as CastMeshStraight's.
    [[gnu::always_inline]] bool CastMeshColumn(ExactQuery& query, KeptMeshHit& kept) const {
        const ColumnIndex& ci = columns;
        const Collider* const* entry;
        const Collider* const* last;
        if (!ci.EntriesAt(query.origin.x, query.origin.z, entry, last)) return false;
        for (; entry != last; ++entry) {
            const Collider& c = **entry;
            if (!query.IsInStraightBounds(c)) continue;
            if (const int triangle = query.TestStraightMesh(c); triangle >= 0) kept = {&c, triangle};
        }
        return true;
    }
    // Counts a ray of the mask and makes the lists on its second; true when they are made for it.
    bool PrepareColumns(uint32_t mask) const;
    void BuildColumns() const;
    // The lists' FieldSpots, for fields-only lists made with columns `size` wide.
    void ListFieldSpots(double size) const;

    // Bullet's broadphase, for queries Bullet answers alone. Terrain and meshes are few, large and still;
    // boxes, spheres and capsules are many, small and on the move, so they live in separate trees.
    Tree fixedTree;
    Tree moverTree;
    // Colliders whose Bullet copy lags behind; room for every collider is reserved as they are made.
    std::vector<uint32_t> bulletStale;

    Impl() {
        for (int k = 0; k < kGridLevels; ++k) {
            levels[k].cellSize = kFinestCell * std::pow(kLevelRatio, k);
            levels[k].inverseCell = 1.0 / levels[k].cellSize;
        }
        Rehash(1024);
    }

    ~Impl() {
        for (auto& [id, c] : colliders)
            TreeOf(*c).broadphase.destroyProxy(c->object.getBroadphaseHandle(), nullptr);
    }

    Tree& TreeOf(const Collider& c) { return IsConvex(c.kind) ? moverTree : fixedTree; }

    Collider* Find(uint32_t id) const { return byId.Find(id); }

    uint32_t NewId() {
        while (nextId == 0 || byId.Find(nextId))
            ++nextId;
        return nextId++;
    }

    Collider& Add(std::unique_ptr<Collider> owned) {
        Collider& c = *owned;
        c.id = NewId();
        c.object.setCollisionShape(c.shape.get());
        c.object.setUserPointer(&c);
        // Bullet gets the pose right here, so it is not queued for later.
        c.isBulletStale = true;
        SetShapeOffset(c);
        PlaceShape(c);
        SetBulletTransform(c);
        c.isBulletStale = false;
        Tree& tree = TreeOf(c);
        BulletBounds(c, c.slackMin, c.slackMax);
        c.object.setBroadphaseHandle(tree.broadphase.createProxy(
            c.slackMin, c.slackMax, c.shape->getShapeType(), &c.object, 0, -1, nullptr));
        ++tree.count;
        colliders.emplace(c.id, std::move(owned));
        byId.Insert(&c);
        // Past the room taken at the level's start it doubles, so that a new most costs a heap call
        // seldom rather than each time.
        if (bulletStale.capacity() < colliders.size()) bulletStale.reserve(2 * colliders.size());
        if (colliders.size() * 4 > buckets.size()) Rehash(buckets.size() * 2);
        UpdateFilter(c);
        return c;
    }

    void Remove(Collider& c) {
        GridRemove(c);
        Tree& tree = TreeOf(c);
        tree.layers.Count(c.group, -1);
        --tree.count;
        tree.broadphase.destroyProxy(c.object.getBroadphaseHandle(), nullptr);
    }

    // The scale that goes into the shape itself; height fields ignore its sign.
    static glm::vec3 ShapeScaleOf(const Collider& c, glm::vec3 scale) {
        return c.kind == ShapeKind::HeightField ? glm::abs(scale) : scale;
    }

    // Puts the shape at its pose and works out its world bounds. Bullet's copy of a solid's pose is only
    // brought up to date when a query that Bullet answers alone needs it; meshes keep theirs current,
    // since Bullet tests them on the exact path too.
    void PlaceShape(Collider& c) {
        c.shapeOrigin = ShapeOrigin(c.position, c.rotation, ZeroParts(c.rotation), c.shapeOffset, c.originTurnZeros);
        if (IsConvex(c.kind)) {
            MarkBulletStale(c);
        } else {
            SetBulletTransform(c);
        }
        ComputeBounds(c);
    }

    // Every other pose: CollisionWorld::SetPose's general path.
    [[gnu::noinline]] void SetAnyPose(Collider& c, const glm::vec3& position, const glm::quat& rotation,
                                      const glm::vec3& scale);

    // The one place a collider's pose reaches Bullet.
    static void SetBulletTransform(Collider& c) {
        c.object.setWorldTransform(btTransform(
            btQuaternion(c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w), ToBt(c.shapeOrigin)));
        if (c.kind == ShapeKind::Mesh) c.meshWorldToObject = c.object.getWorldTransform().inverse();
    }

    // Never allocates: there is room for every collider, and ids of colliders since destroyed or synced
    // are dropped once the room is used up, and so is a second entry of one collider (one synced out of
    // turn by a new scale and made stale again): the sync only ever acts on the first.
    void MarkBulletStale(Collider& c) {
        if (c.isBulletStale) return;
        c.isBulletStale = true;
        if (bulletStale.size() == bulletStale.capacity()) {
            std::erase_if(bulletStale, [this](uint32_t id) {
                Collider* stale = Find(id);
                if (!stale || !stale->isBulletStale) return true;
                // Cleared while the list is swept, so that a later entry of the same collider goes.
                stale->isBulletStale = false;
                return false;
            });
            for (uint32_t id : bulletStale)
                Find(id)->isBulletStale = true;
        }
        bulletStale.push_back(c.id);
    }

    // The world bounds about the shape's origin from its half sizes in the world's axes, padded.
    [[gnu::always_inline]] static void SetPaddedBounds(Collider& c, const glm::dvec3& padded) {
        const double cx = c.shapeOrigin.x, cy = c.shapeOrigin.y, cz = c.shapeOrigin.z;
        c.boundsMin.x = cx - padded.x;
        c.boundsMin.y = cy - padded.y;
        c.boundsMin.z = cz - padded.z;
        c.boundsMax.x = cx + padded.x;
        c.boundsMax.y = cy + padded.y;
        c.boundsMax.z = cz + padded.z;
    }
    [[gnu::always_inline]] static void SetBounds(Collider& c, const glm::dvec3& extent) {
        SetPaddedBounds(c, extent + double{kBoundsPad});
    }

    // A box, sphere or capsule: the kept extent wherever the rotation leaves it as it is, else the turned
    // sums (a capsule's own-axis shortcut is the kept extent's case).
    static void ComputeSolidBounds(Collider& c) {
        if (HasZeroParts(ZeroParts(c.rotation), c.extentTurnZeros))
            SetPaddedBounds(c, c.keptExtent);
        else
            SetBounds(c, TurnedSolidExtent(c, c.rotation));
    }

    static void ComputeBounds(Collider& c) {
        switch (c.kind) {
        case ShapeKind::Box:
        case ShapeKind::Sphere:
        case ShapeKind::Capsule:
            ComputeSolidBounds(c);
            return;
        case ShapeKind::HeightField: {
            const glm::dvec3 half =
                glm::dvec3(0.5 * c.spacing.x * (c.countX - 1), 0.5 * (c.maxHeight - c.minHeight),
                           0.5 * c.spacing.y * (c.countZ - 1)) *
                glm::abs(glm::dvec3(c.shapeScale));
            SetBounds(c, TurnedBoxExtent(c.rotation, half));
            return;
        }
        case ShapeKind::Mesh:
        default: {
            btVector3 lo, hi;
            c.shape->getAabb(c.object.getWorldTransform(), lo, hi);
            c.boundsMin = ToDouble(lo) - double{kBoundsPad};
            c.boundsMax = ToDouble(hi) + double{kBoundsPad};
            return;
        }
        }
    }

    static void BulletBounds(const Collider& c, btVector3& lo, btVector3& hi) {
        c.shape->getAabb(c.object.getWorldTransform(), lo, hi);
        const btVector3 pad(kBoundsPad, kBoundsPad, kBoundsPad);
        lo -= pad;
        hi += pad;
    }

    // Keeps Bullet's broadphase bounds around the shape: exact for a shape that was rebuilt or does not
    // move (slack 0), loose for one that moves.
    void UpdateBulletBounds(Collider& c, float slack) {
        btVector3 lo, hi;
        BulletBounds(c, lo, hi);
        const bool isInside = slack > 0.f && lo.x() >= c.slackMin.x() && lo.y() >= c.slackMin.y() &&
                              lo.z() >= c.slackMin.z() && hi.x() <= c.slackMax.x() &&
                              hi.y() <= c.slackMax.y() && hi.z() <= c.slackMax.z();
        if (isInside) return;
        const btVector3 pad(slack, slack, slack);
        c.slackMin = lo - pad;
        c.slackMax = hi + pad;
        TreeOf(c).broadphase.setAabb(c.object.getBroadphaseHandle(), c.slackMin, c.slackMax, nullptr);
    }

    void SyncBullet() {
        for (uint32_t id : bulletStale) {
            Collider* c = Find(id);
            if (!c || !c->isBulletStale) continue;
            c->isBulletStale = false;
            SetBulletTransform(*c);
            UpdateBulletBounds(*c, kMoverSlack);
        }
        bulletStale.clear();
    }

    // Hiding a collider from every query by its group is far cheaper than taking it out of Bullet's tree.
    void UpdateFilter(Collider& c) {
        const uint32_t group = c.IsHittable() ? uint32_t{1} << c.layer : 0u;
        if (group == c.group) return;
        GridRemove(c);
        Tree& tree = TreeOf(c);
        tree.layers.Count(c.group, -1);
        tree.layers.Count(group, +1);
        c.group = group;
        c.object.getBroadphaseHandle()->m_collisionFilterGroup = static_cast<int>(group);
        if (group != 0) GridInsert(c);
    }

    // ---- grid
    static uint32_t CellHash(int level, int32_t x, int32_t z);
    void Rehash(size_t size);
    static void Link(Collider*& head, Collider& c);
    static void Unlink(Collider*& head, Collider& c);
    // The level and cell for the collider's bounds, and how far its bounds reach out of that cell. A
    // level takes shapes up to one cell wide (the padding aside), so that they reach at most about half a
    // cell into the next.
    void Place(const Collider& c, int& level, int32_t& x, int32_t& z, double& reach) const {
        const double minX = c.boundsMin.x, minZ = c.boundsMin.z, maxX = c.boundsMax.x, maxZ = c.boundsMax.z;
        const double centreX = 0.5 * (minX + maxX), centreZ = 0.5 * (minZ + maxZ);
        const double width = std::max(maxX - minX, maxZ - minZ) - 2.0 * kBoundsPad;
        for (level = 0; level < kGridLevels; ++level) {
            const GridLevel& lv = levels[level];
            if (width > lv.cellSize) continue;
            const double u = centreX * lv.inverseCell, v = centreZ * lv.inverseCell;
            if (!(std::abs(u) < kMaxCellIndex && std::abs(v) < kMaxCellIndex)) break;
            x = static_cast<int32_t>(FloorToInt(u));
            z = static_cast<int32_t>(FloorToInt(v));
            const double x0 = x * lv.cellSize, z0 = z * lv.cellSize;
            reach = std::max(std::max(x0 - minX, maxX - (x0 + lv.cellSize)),
                             std::max(z0 - minZ, maxZ - (z0 + lv.cellSize)));
            reach = Larger(reach, 0.0);
            return;
        }
        level = kOversizeLevel;
    }
    void GridInsert(Collider& c);
    void GridRemove(Collider& c);
    // What GridMove tells a move within the collider's cell by, kept whenever the grid files it or lets it
    // go. Place takes the first level whose cells are as wide as the bounds, so a width above the cells
    // of the level below and up to the level's own is that level; and it takes the cell floor(u) for
    // |u| below kMaxCellIndex, so a u in [cellX, cellX + 1) is that cell, but for the least index, whose u
    // may be out of range.
    void KeepCell(Collider& c) const {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        // Its room was the old cell's, in the level as it was.
        ForgetRoom(c);
        if (c.gridLevel == kNotInGrid || c.gridLevel == kOversizeLevel) {
            c.cellWidthUpTo = -kInfinity;
            return;
        }
        const GridLevel& lv = levels[c.gridLevel];
        c.cellWidthAbove = c.gridLevel == 0 ? -kInfinity : levels[c.gridLevel - 1].cellSize;
        c.cellWidthUpTo = lv.cellSize;
        c.cellInverse = lv.inverseCell;
        c.cellU0 = c.cellX > -kMaxCellIndex ? static_cast<double>(c.cellX) : kInfinity;
        c.cellU1 = static_cast<double>(c.cellX) + 1.0;
        c.cellV0 = c.cellZ > -kMaxCellIndex ? static_cast<double>(c.cellZ) : kInfinity;
        c.cellV1 = static_cast<double>(c.cellZ) + 1.0;
        // As Place works out the reach.
        c.cellX0 = c.cellX * lv.cellSize;
        c.cellX1 = c.cellX0 + lv.cellSize;
        c.cellZ0 = c.cellZ * lv.cellSize;
        c.cellZ1 = c.cellZ0 + lv.cellSize;
    }
    // After a move: most moves stay in their cell, which only touches the level's reach and bounds. Such a
    // move is told from what was kept of the cell, with Place's own arithmetic; any other goes to Place.
    [[gnu::always_inline]] void GridMove(Collider& c) {
        const double minX = c.boundsMin.x, minZ = c.boundsMin.z, maxX = c.boundsMax.x, maxZ = c.boundsMax.z;
        const double width = std::max(maxX - minX, maxZ - minZ) - 2.0 * kBoundsPad;
        const double u = 0.5 * (minX + maxX) * c.cellInverse, v = 0.5 * (minZ + maxZ) * c.cellInverse;
        if (width > c.cellWidthAbove && width <= c.cellWidthUpTo && u >= c.cellU0 && u < c.cellU1 &&
            v >= c.cellV0 && v < c.cellV1) [[likely]] {
            const double reach =
                std::max(std::max(c.cellX0 - minX, maxX - c.cellX1), std::max(c.cellZ0 - minZ, maxZ - c.cellZ1));
            columns.Touch(c.group);
            levels[c.gridLevel].Grow(c, Larger(reach, 0.0));
            return;
        }
        GridPlace(c);
    }
    // GridMove for a move that may leave its cell or level.
    [[gnu::noinline]] void GridPlace(Collider& c) {
        if (c.gridLevel == kNotInGrid) return;
        int level;
        int32_t x = 0, z = 0;
        double reach = 0.0;
        Place(c, level, x, z, reach);
        if (level == c.gridLevel && level != kOversizeLevel && x == c.cellX && z == c.cellZ) {
            columns.Touch(c.group);
            levels[level].Grow(c, reach);
            return;
        }
        GridRelink(c);
    }
    // Into the new cell, at the head of its list.
    void GridRelink(Collider& c);
    // The members of one cell; a query known to be vertical skips the slanted tests.
    template <bool isStraight = false>
    [[gnu::always_inline]] void VisitCell(int level, int32_t x, int32_t z, ExactQuery& query) const {
        for (const Collider* c = buckets[CellHash(level, x, z) & bucketMask]; c; c = c->gridNext) {
            if (c->gridLevel != level || c->cellX != x || c->cellZ != z) continue;
            if constexpr (isStraight)
                query.TestStraight(*c);
            else
                query.Test(*c);
            if (query.isDone) return;
        }
    }
    // Walks the cells of one level that can hold a collider the ray meets, in rows across the ray's main
    // direction in x and z, in ray order, until the rows lie beyond the closest hit so far. A collider in
    // cell (x, z) lies within the cell grown by the level's reach, so each row takes the part of the ray
    // within its grown band, and within the row, the cells whose grown extent that part crosses.
    // An any-hit query meets what it can hit by walking the cells or by testing every member: the two
    // find the same colliders, and the query only asks whether there is one, so a level with fewer
    // members than cells to walk tests its members.
    void WalkLevel(int level, ExactQuery& query) const;
    void TestMembers(int level, ExactQuery& query) const;
    // Every level the query's mask sees, in order, until it is done: one call a slanted query.
    void WalkLevels(ExactQuery& query) const;
    // WalkLevel's body, inline in both; WalkLevels also has it for closest-hit queries (CollisionGrid.cpp).
    template <bool isOblique = false>
    void WalkOneLevel(int level, ExactQuery& query) const;
    // WalkLevels for a closest-hit query whose direction's inverse is finite (no zero component), by the
    // signs of its parts; CastOblique is CastExact for such a query.
    template <bool isPosX, bool isPosY, bool isPosZ>
    static void WalkObliqueSigned(const Impl& impl, ExactQuery& query);
    using ObliqueWalk = void (*)(const Impl&, ExactQuery&);
    // By the signs: bit 0 x above zero, bit 1 y, bit 2 z.
    static const ObliqueWalk kObliqueWalks[8];
    [[gnu::always_inline]] void WalkOblique(ExactQuery& query) const {
        const glm::dvec3& d = query.direction;
#if defined(__SSE2__)
        // A finite inverse leaves no zero or not-a-number in the direction, so a part is above zero exactly
        // when its sign bit is clear.
        const int negative = _mm_movemask_pd(_mm_loadu_pd(&d.x)) | _mm_movemask_pd(_mm_load_sd(&d.z)) << 2;
        kObliqueWalks[~negative & 7](*this, query);
#else
        kObliqueWalks[(d.x > 0.0 ? 1 : 0) | (d.y > 0.0 ? 2 : 0) | (d.z > 0.0 ? 4 : 0)](*this, query);
#endif
    }
    [[gnu::always_inline]] void CastOblique(ExactQuery& query) const {
        WalkOblique(query);
        if ((oversizeLayers.layers & query.mask) == 0) [[likely]] return;
        for (const Collider* c = oversize; c; c = c->gridNext)
            query.Test(*c);
    }
    // CastExact for a slanted query with every shortcut of the slanted walk left out, each level walked
    // as WalkLevel walks it: what the shortcuts are checked against.
    void CastExactGeneral(ExactQuery& query) const;
    // A ray straight up or down: the cells around its point on each level, as WalkLevel visits them.
    void CastStraight(ExactQuery& query) const;
    [[gnu::always_inline]] void CastExact(ExactQuery& query) const {
        if (query.isVertical) {
            CastStraight(query);
            return;
        }
        WalkLevels(query);
        if (query.isDone || (oversizeLayers.layers & query.mask) == 0) return;
        for (const Collider* c = oversize; c && !query.isDone; c = c->gridNext)
            query.Test(*c);
    }

    // ---- Bullet's broadphase

    // The union of the bounds of Bullet's trees a mask can see; false when it sees none.
    bool QueryBounds(uint32_t mask, btVector3& lo, btVector3& hi) {
        bool isAny = false;
        for (Tree* tree : {&fixedTree, &moverTree}) {
            if (tree->count == 0 || (tree->layers.layers & mask) == 0) continue;
            btVector3 treeLo, treeHi;
            tree->broadphase.getBroadphaseAabb(treeLo, treeHi);
            if (isAny) {
                lo.setMin(treeLo);
                hi.setMax(treeHi);
            } else {
                lo = treeLo;
                hi = treeHi;
                isAny = true;
            }
        }
        return isAny;
    }

    void CastBullet(const Segment& seg, uint32_t mask, BulletQuery& query) {
        for (Tree* tree : {&fixedTree, &moverTree}) {
            if (tree->count == 0 || (tree->layers.layers & mask) == 0) continue;
            tree->broadphase.rayTest(seg.from, seg.to, query);
            if (query.result.m_closestHitFraction == btScalar(0)) return;
        }
    }

    // A whole query answered by Bullet. Fills the hit's collider, point (double) and world normal.
    bool RaycastBullet(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                       bool isAnyHitEnough, const Collider*& hitCollider, glm::dvec3& point, double& distance,
                       glm::dvec3& normal, glm::dvec3& rayDirection) {
        SyncBullet();
        Segment seg;
        btVector3 lo, hi;
        if (!QueryBounds(mask, lo, hi) || !ClipRay(lo, hi, origin, direction, maxLength, seg)) return false;
        BulletQuery query(seg.from, seg.to, mask);
        query.result.isAnyHitEnough = isAnyHitEnough;
        CastBullet(seg, mask, query);
        const BulletResult& r = query.result;
        if (!r.hasHit()) return false;
        hitCollider = static_cast<const Collider*>(r.m_collisionObject->getUserPointer());
        // The point on the cast segment, in double; its distance is measured from the caller's origin.
        point = query.from + query.delta * r.fraction;
        distance = std::clamp(glm::dot(point - seg.origin, seg.direction), 0.0, seg.length);
        normal = r.normal;
        rayDirection = seg.direction;
        return true;
    }

    static void SetFieldCells(Collider& c) {
        c.fieldCellX = static_cast<double>(c.spacing.x) * c.shapeScale.x;
        c.fieldCellZ = static_cast<double>(c.spacing.y) * c.shapeScale.z;
        c.fieldInverseX = 1.0 / c.fieldCellX;
        c.fieldInverseZ = 1.0 / c.fieldCellZ;
        c.fieldEdgeU = (c.countX - 1) + kFieldEdge;
        c.fieldEdgeV = (c.countZ - 1) + kFieldEdge;
        const double sy = static_cast<double>(c.shapeScale.y);
        c.fieldClipLoY = sy * static_cast<double>(c.minHeight) - kFieldWalkSlack;
        c.fieldClipHiY = sy * static_cast<double>(c.maxHeight) + kFieldWalkSlack;
        // The table is made with the field and keeps its size, so a field scaled in play takes no heap call.
        if (c.fieldTable.empty()) return;
        auto scaled = [&](int x, int z) { return sy * static_cast<double>(c.heights[x + static_cast<size_t>(z) * c.countX]); };
        for (int j = 0; j + 1 < c.countZ; ++j)
            for (int i = 0; i + 1 < c.countX; ++i) {
                double* cell = c.FieldCell(i, j);
                // The scale is above zero, so the scaled range is the range of the scaled samples, to the bit.
                const float* row = c.heights.data() + i + static_cast<size_t>(j) * c.countX;
                const auto [lo, hi] = std::minmax({row[0], row[1], row[c.countX], row[c.countX + 1]});
                Collider::SetFieldRange(cell, sy * static_cast<double>(lo) - kFieldWalkSlack,
                                        sy * static_cast<double>(hi) + kFieldWalkSlack);
                cell[0] = scaled(i, j);
                cell[1] = scaled(i + 1, j);
                cell[2] = scaled(i, j + 1);
                cell[3] = scaled(i + 1, j + 1);
                // Each triangle's normal as a downward ray's answer has it (FaceTheRay, then float).
                for (const bool isUpper : {false, true}) {
                    double slopeX, slopeZ;
                    FieldSlopes(c, cell, isUpper, slopeX, slopeZ);
                    double nx = -slopeX, ny = 1.0, nz = -slopeZ;
                    FaceTheRay(nx, ny, nz, 0.0, -1.0, 0.0);
                    const float kept[3] = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
                    std::memcpy(const_cast<unsigned char*>(Collider::FieldNormal(cell, isUpper)), kept, sizeof kept);
                }
            }
        // The ranges around each cell, where the field is small enough for them (see IsFieldPassedBy). The
        // cells' ends are floats already, so their extremes are kept as they are.
        const bool isWindowUsed = static_cast<double>(c.countX - 1) * c.fieldCellX <= kFieldBlockExtent &&
                                  static_cast<double>(c.countZ - 1) * c.fieldCellZ <= kFieldBlockExtent;
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        constexpr int kAhead = Collider::kFieldWindowAhead;
        for (int j = 0; j + 1 < c.countZ; ++j)
            for (int i = 0; i + 1 < c.countX; ++i) {
                double lo = kInfinity, hi = -kInfinity;
                for (int z = std::max(j - 1, 0); z <= std::min(j + kAhead, c.countZ - 2); ++z)
                    for (int x = std::max(i - 1, 0); x <= std::min(i + kAhead, c.countX - 2); ++x) {
                        const double* cell = c.FieldCell(x, z);
                        lo = std::min(lo, Collider::FieldLow(cell));
                        hi = std::max(hi, Collider::FieldHigh(cell));
                    }
                float* window = c.FieldWindow(static_cast<size_t>(i), static_cast<size_t>(j));
                Collider::OutwardFloats(isWindowUsed ? lo : -kInfinity, isWindowUsed ? hi : kInfinity, window[0],
                                        window[1]);
            }
    }

    static void SetShapeOffset(Collider& c) {
        c.shapeOffset = c.shapeScale * (c.center + c.fieldOffset);
        c.shapeOffsetY = c.shapeOffset.y;
        c.originTurnZeros = OriginTurnZeros(c.shapeOffset);
        ForgetTurnedParts(c);
    }

    void ApplyScale(Collider& c, glm::vec3 scale) {
        c.shapeScale = scale;
        SetShapeOffset(c);
        switch (c.kind) {
        case ShapeKind::Box:
        case ShapeKind::Sphere:
        case ShapeKind::Capsule:
            BuildConvex(c, scale);
            c.object.setCollisionShape(c.shape.get());
            break;
        case ShapeKind::Mesh:
            if (c.mesh) c.shape->setLocalScaling(ToBt(scale));
            break;
        case ShapeKind::HeightField:
            if (c.hasGeometry)
                c.shape->setLocalScaling(btVector3(c.spacing.x * scale.x, scale.y, c.spacing.y * scale.z));
            SetFieldCells(c);
            break;
        }
    }

    // The vertices, and the triangles whose indices are in range and whose corners are finite; the
    // count of the others.
    static size_t ValidTriangles(std::span<const glm::vec3> vertices, std::span<const uint32_t> indices,
                                 std::vector<glm::vec3>& verts, std::vector<int>& tris) {
        verts.assign(vertices.begin(), vertices.end());
        tris.clear();
        tris.reserve(indices.size() / 3 * 3);
        size_t dropped = 0;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const uint32_t a = indices[i], b = indices[i + 1], k = indices[i + 2];
            const bool isValid = a < verts.size() && b < verts.size() && k < verts.size() &&
                                 IsFinite(verts[a]) && IsFinite(verts[b]) && IsFinite(verts[k]);
            if (!isValid) {
                ++dropped;
                continue;
            }
            tris.insert(tris.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(k)});
        }
        return dropped;
    }

    static size_t MeshKey(std::string_view vertexBytes, std::string_view triangleBytes) {
        return std::hash<std::string_view>{}(vertexBytes) * 31u + std::hash<std::string_view>{}(triangleBytes);
    }

    // A mesh whose tree is wanted soon: made now on a thread of its own. Only a mesh that would be
    // taken whole (no triangle dropped, nothing to log) and that is not made already.
    void PrepareMesh(std::span<const glm::vec3> vertices, std::span<const uint32_t> indices) {
        std::vector<glm::vec3> verts;
        std::vector<int> tris;
        if (indices.size() % 3 != 0 || ValidTriangles(vertices, indices, verts, tris) > 0 || tris.empty()) return;
        const size_t key = MeshKey(BytesOf(verts), BytesOf(tris));
        for (const PreparedMesh& p : preparedMeshes)
            if (p.key == key) return;
        if (FindMesh(key, BytesOf(verts), BytesOf(tris))) return;
        std::future<std::shared_ptr<MeshGeometry>> made;
        try {
            made = std::async(std::launch::async, [verts = std::move(verts), tris = std::move(tris)]() mutable {
                return MeshGeometry::Make(std::move(verts), std::move(tris));
            });
        } catch (const std::system_error&) {
            return; // no thread to be had: the collider makes its own tree, as without this
        }
        preparedMeshes.push_back(PreparedMesh{key, std::move(made)});
    }

    void BuildMesh(Collider& c, std::span<const glm::vec3> vertices, std::span<const uint32_t> indices) {
        // Triangles all in range, as most are, with a geometry already made from these very bytes
        // (another tile of the same ground): it is taken as it stands, with no copy made to find it.
        if (std::shared_ptr<const MeshGeometry> held = FindStandingMesh(vertices, indices)) {
            SetMeshShape(c, Keep(std::move(held)));
            return;
        }
        std::vector<glm::vec3> verts;
        std::vector<int> tris;
        if (indices.size() % 3 != 0)
            Log::Write("engine: triangle mesh has " + std::to_string(indices.size()) +
                       " indices, not a multiple of 3; the last " + std::to_string(indices.size() % 3) +
                       " are ignored");
        if (const size_t dropped = ValidTriangles(vertices, indices, verts, tris); dropped > 0)
            Log::Write("engine: triangle mesh: dropped " + std::to_string(dropped) +
                       " triangles with an index out of range or a non-finite vertex");

        SetMeshShape(c, tris.empty() ? nullptr : SharedMesh(std::move(verts), std::move(tris)));
    }

    // Null `mesh`: no triangle survived, and the collider is hit by nothing.
    void SetMeshShape(Collider& c, std::shared_ptr<const MeshGeometry> mesh) {
        std::unique_ptr<btCollisionShape> shape;
        if (mesh)
            shape = std::make_unique<btScaledBvhTriangleMeshShape>(mesh->tree.get(), ToBt(c.shapeScale));
        else
            shape = std::make_unique<btEmptyShape>();

        // Swap in the new shape before the old one, and the data it points at, goes away.
        c.object.setCollisionShape(shape.get());
        c.shape = std::move(shape);
        c.hasGeometry = mesh != nullptr;
        c.mesh = std::move(mesh);
    }

    template <class T> static std::string_view BytesOf(std::span<const T> v) {
        return std::string_view(reinterpret_cast<const char*>(v.data()), v.size_bytes());
    }
    template <class T> static std::string_view BytesOf(const std::vector<T>& v) {
        return BytesOf(std::span<const T>(v));
    }
    static bool IsSame(const MeshGeometry& m, std::string_view vertexBytes, std::string_view triangleBytes) {
        return BytesOf(std::span<const glm::vec3>(m.vertices)) == vertexBytes &&
               BytesOf(std::span<const int>(m.indices)) == triangleBytes;
    }

    // A live geometry made from exactly these vertices and triangles, when every triangle is whole,
    // in range and finite (the triangles as given are then byte for byte the ones a geometry keeps);
    // else null, and the caller builds the list of triangles to keep.
    std::shared_ptr<const MeshGeometry> FindStandingMesh(std::span<const glm::vec3> vertices,
                                                         std::span<const uint32_t> indices) const {
        if (indices.empty() || indices.size() % 3 != 0) return nullptr;
        for (const uint32_t k : indices)
            if (k >= vertices.size() || !IsFinite(vertices[k])) return nullptr;
        const std::string_view vertexBytes = BytesOf(vertices), triangleBytes = BytesOf(indices);
        const auto it = meshes.find(MeshKey(vertexBytes, triangleBytes));
        if (it == meshes.end()) return nullptr;
        for (const std::weak_ptr<const MeshGeometry>& held : it->second)
            if (std::shared_ptr<const MeshGeometry> m = held.lock(); m && IsSame(*m, vertexBytes, triangleBytes))
                return m;
        return nullptr;
    }

    // Geometry in use or kept, or made ahead, with exactly these bytes; null when there is none.
    std::shared_ptr<const MeshGeometry> FindMesh(size_t key, std::string_view vertexBytes,
                                                 std::string_view triangleBytes) {
        std::vector<std::weak_ptr<const MeshGeometry>>& same = meshes[key];
        std::erase_if(same, [](const std::weak_ptr<const MeshGeometry>& m) { return m.expired(); });
        for (const std::weak_ptr<const MeshGeometry>& held : same)
            if (std::shared_ptr<const MeshGeometry> m = held.lock();
                m && IsSame(*m, vertexBytes, triangleBytes))
                return m;
        for (auto it = preparedMeshes.begin(); it != preparedMeshes.end(); ++it) {
            if (it->key != key) continue;
            std::shared_ptr<const MeshGeometry> m = it->made.get();
            preparedMeshes.erase(it);
            same.push_back(m);
            if (IsSame(*m, vertexBytes, triangleBytes)) return m;
            // Another mesh of the same hash: kept for whoever asks for it.
            Keep(std::move(m));
            break;
        }
        return nullptr;
    }

    // The geometry of a collider already made from exactly these vertices and triangles, else a new one.
    // The same bytes build the same tree, so a shared one answers every query as its own would.
    std::shared_ptr<const MeshGeometry> SharedMesh(std::vector<glm::vec3>&& verts, std::vector<int>&& tris) {
        const std::string_view vertexBytes = BytesOf(verts), triangleBytes = BytesOf(tris);
        const size_t key = MeshKey(vertexBytes, triangleBytes);
        if (std::shared_ptr<const MeshGeometry> m = FindMesh(key, vertexBytes, triangleBytes)) return Keep(std::move(m));
        std::shared_ptr<const MeshGeometry> made = MeshGeometry::Make(std::move(verts), std::move(tris));
        meshes[key].push_back(made);
        return Keep(std::move(made));
    }

    std::shared_ptr<const MeshGeometry> Keep(std::shared_ptr<const MeshGeometry> mesh) {
        std::erase(keptMeshes, mesh);
        keptMeshes.insert(keptMeshes.begin(), mesh);
        if (keptMeshes.size() > kKeptMeshes) keptMeshes.pop_back();
        return mesh;
    }
};

} // namespace engine
