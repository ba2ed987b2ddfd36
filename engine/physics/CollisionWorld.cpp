#include "engine/physics/CollisionWorldImpl.h"

#include <cassert>
#include <cstring>

#include "engine/core/QuatParts.h"
#include "engine/physics/BulletMemory.h"

namespace engine {

namespace {
// Before main, so that every block Bullet makes comes from the recycler and goes back to it.
[[maybe_unused]] const bool kBulletRecycled = (RecycleBulletMemory(), true);
} // namespace

CollisionWorld::CollisionWorld() : impl(std::make_unique<Impl>()) {
    impl->columns.fieldsOnlyMask = &fieldRayMask;
    impl->columns.meshesOnlyMask = &meshRayMask;
}

CollisionWorld::~CollisionWorld() = default;

uint32_t CollisionWorld::CreateBox(glm::vec3 center, glm::vec3 halfExtents) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::Box;
    c->center = IsFinite(center) ? center : glm::vec3(0.f);
    c->halfExtents = IsFinite(halfExtents) ? glm::abs(halfExtents) : glm::vec3(0.f);
    BuildConvex(*c, c->shapeScale);
    return impl->Add(std::move(c)).id;
}

uint32_t CollisionWorld::CreateSphere(glm::vec3 center, float radius) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::Sphere;
    c->center = IsFinite(center) ? center : glm::vec3(0.f);
    c->radius = std::isfinite(radius) ? std::abs(radius) : 0.f;
    BuildConvex(*c, c->shapeScale);
    return impl->Add(std::move(c)).id;
}

uint32_t CollisionWorld::CreateCapsule(glm::vec3 center, float radius, float height, int axis) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::Capsule;
    c->center = IsFinite(center) ? center : glm::vec3(0.f);
    c->radius = std::isfinite(radius) ? std::abs(radius) : 0.f;
    c->height = std::isfinite(height) ? std::abs(height) : 0.f;
    if (axis < 0 || axis > 2) {
        Log::Write("engine: capsule axis " + std::to_string(axis) + " is not 0, 1 or 2; using 1 (y)");
        axis = 1;
    }
    c->axis = axis;
    BuildConvex(*c, c->shapeScale);
    return impl->Add(std::move(c)).id;
}

uint32_t CollisionWorld::CreateTriangleMesh(std::span<const glm::vec3> vertices,
                                            std::span<const uint32_t> indices) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::Mesh;
    impl->BuildMesh(*c, vertices, indices);
    return impl->Add(std::move(c)).id;
}

void CollisionWorld::PrepareTriangleMesh(std::span<const glm::vec3> vertices, std::span<const uint32_t> indices) {
    impl->PrepareMesh(vertices, indices);
}

void CollisionWorld::SetTriangleMesh(uint32_t id, std::span<const glm::vec3> vertices,
                                     std::span<const uint32_t> indices) {
    Collider* c = impl->Find(id);
    if (!c) return;
    if (c->kind != ShapeKind::Mesh) {
        Log::Write("engine: SetTriangleMesh on collider " + std::to_string(id) + ", which is not a mesh");
        return;
    }
    impl->BuildMesh(*c, vertices, indices);
    impl->PlaceShape(*c);
    impl->UpdateBulletBounds(*c, 0.f);
    impl->GridMove(*c);
    impl->UpdateFilter(*c);
}

uint32_t CollisionWorld::CreateHeightField(int countX, int countZ, std::span<const float> heights,
                                           float spacingX, float spacingZ) {
    auto c = std::make_unique<Collider>();
    c->kind = ShapeKind::HeightField;
    const bool isSizeValid = countX >= 2 && countZ >= 2 &&
                             heights.size() >= static_cast<size_t>(countX) * static_cast<size_t>(countZ);
    const bool isSpacingValid =
        std::isfinite(spacingX) && std::isfinite(spacingZ) && spacingX > 0.f && spacingZ > 0.f;
    if (!isSizeValid || !isSpacingValid) {
        Log::Write("engine: height field " + std::to_string(countX) + " x " + std::to_string(countZ) +
                   " with " + std::to_string(heights.size()) + " samples and spacing " +
                   std::to_string(spacingX) + ", " + std::to_string(spacingZ) +
                   " is not usable; it is never hit");
        c->shape = std::make_unique<btEmptyShape>();
        c->hasGeometry = false;
        return impl->Add(std::move(c)).id;
    }

    const size_t count = static_cast<size_t>(countX) * static_cast<size_t>(countZ);
    c->heights.assign(heights.begin(), heights.begin() + static_cast<std::ptrdiff_t>(count));
    size_t replaced = 0;
    for (float& h : c->heights) {
        if (!std::isfinite(h)) {
            h = 0.f;
            ++replaced;
        }
    }
    if (replaced > 0)
        Log::Write("engine: height field: " + std::to_string(replaced) + " non-finite samples read as 0");
    const auto [lo, hi] = std::minmax_element(c->heights.begin(), c->heights.end());
    const float minHeight = *lo, maxHeight = *hi;
    c->countX = countX;
    c->countZ = countZ;
    c->fieldTable.assign(Collider::FieldTableSize(countX, countZ), Collider::FieldLine{});

    auto field = std::make_unique<btHeightfieldTerrainShape>(countX, countZ, c->heights.data(), minHeight,
                                                             maxHeight, 1, false);
    // Chunked height bounds let long, flat rays skip most cells.
    field->buildAccelerator();
    field->setLocalScaling(btVector3(spacingX, 1.f, spacingZ));
    c->spacing = {spacingX, spacingZ};
    c->minHeight = minHeight;
    c->maxHeight = maxHeight;
    Impl::SetFieldCells(*c);
    // Bullet centres the field on its bounds; shift it back so sample (0, 0) sits at the local origin and
    // heights read as they are.
    c->fieldOffset = {0.5f * spacingX * static_cast<float>(countX - 1), 0.5f * (minHeight + maxHeight),
                      0.5f * spacingZ * static_cast<float>(countZ - 1)};
    c->shape = std::move(field);
    return impl->Add(std::move(c)).id;
}

void CollisionWorld::Destroy(uint32_t id) {
    auto it = id == 0 ? impl->colliders.end() : impl->colliders.find(id);
    if (it == impl->colliders.end()) return;
    impl->Remove(*it->second);
    impl->byId.Erase(id);
    impl->colliders.erase(it);
}

void CollisionWorld::SetPose(uint32_t id, glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    if (Collider* c = impl->Find(id)) SetPose(*c, position, rotation, scale);
}

void CollisionWorld::ReserveColliders(size_t count) {
    // The records themselves come from the component blocks, by their own size.
    ComponentBlocks().Reserve(sizeof(Collider), count);
    impl->byId.Reserve(count);
    if (impl->bulletStale.capacity() < count) impl->bulletStale.reserve(count);
}

Collider* CollisionWorld::RecordOf(uint32_t id) const {
    return impl->Find(id);
}

namespace {
// The ends of a solid's move (CollisionWorld::SetPose) once its pose is stored, for the world's private
// state as `World`. The rarer ones are out of line, so that the common move keeps nothing across a call:
// out of its room (MoveInGrid), into another cell or level (PlaceSolid), and the first member of its level.
template <class World> [[gnu::noinline]] void GrowFirst(World& world, Collider& c, GridLevel& level, double reach) {
    level.Grow(c, reach);
    world.MarkBulletStale(c);
}

#if defined(__SSE2__)
// GridMove's tests of bounds, given as their x and z parts two at a time, as it works them out: the width
// max(maxZ - minZ, maxX - minX) less the padding both ways, the cell in cell units, and the reach out of
// the cell, max(max(x0 - minX, maxX - x1), max(z0 - minZ, maxZ - z1)), and then Larger(reach, 0). x86's
// min and max take the first operand when it is smaller or greater, else the second, as std::min(a, b) is
// (b < a) ? b : a and std::max(a, b) (and Larger) is (a < b) ? b : a.
[[gnu::always_inline]] inline double WidthOf(__m128d minXZ, __m128d maxXZ) {
    const __m128d sides = _mm_sub_pd(maxXZ, minXZ);
    return _mm_cvtsd_f64(_mm_max_sd(_mm_unpackhi_pd(sides, sides), sides)) - 2.0 * kBoundsPad;
}
[[gnu::always_inline]] inline __m128d CellUV(const Collider& c, __m128d minXZ, __m128d maxXZ) {
    return _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), _mm_add_pd(minXZ, maxXZ)), _mm_set1_pd(c.cellInverse));
}
[[gnu::always_inline]] inline __m128d ReachOf(const Collider& c, __m128d minXZ, __m128d maxXZ) {
    const __m128d sides =
        _mm_max_pd(_mm_sub_pd(maxXZ, _mm_loadu_pd(&c.cellX1)), _mm_sub_pd(_mm_loadu_pd(&c.cellX0), minXZ));
    return _mm_max_sd(_mm_setzero_pd(), _mm_max_sd(_mm_unpackhi_pd(sides, sides), sides));
}
// Whether the bounds stay in the collider's cell and level.
[[gnu::always_inline]] inline bool StaysInCell(const Collider& c, __m128d minXZ, __m128d maxXZ) {
    const double width = WidthOf(minXZ, maxXZ);
    const __m128d uv = CellUV(c, minXZ, maxXZ);
    const __m128d isInCell =
        _mm_and_pd(_mm_cmple_pd(_mm_loadu_pd(&c.cellU0), uv), _mm_cmplt_pd(uv, _mm_loadu_pd(&c.cellU1)));
    return width > c.cellWidthAbove && width <= c.cellWidthUpTo && _mm_movemask_pd(isInCell) == 3;
}

// Two of the room's floats, widened to doubles (exactly: every float is a double). Written as a load of four,
// which the compiler folds into the one widening instruction reading just the two from memory; a load of two
// it splits into a load and a widening. The four lie within the record: after roomHi's last two come the
// first two of poseRotation.
[[gnu::always_inline]] inline __m128d RoomPair(const float* kept) {
    return _mm_cvtps_pd(_mm_loadu_ps(kept));
}

// Whether bounds lie in the collider's room (all of roomLo at or below them and all of roomHi at or above).
[[gnu::always_inline]] inline bool IsInRoom(const Collider& c, __m128d minXY, __m128d minZ, __m128d maxXY,
                                            __m128d maxZ) {
    const __m128d z = _mm_unpacklo_pd(minZ, maxZ);
    const __m128d isAbove = _mm_and_pd(_mm_and_pd(_mm_cmple_pd(RoomPair(c.roomLo), minXY),
                                                  _mm_cmple_pd(RoomPair(c.roomLo + 2), maxXY)),
                                       _mm_cmple_pd(RoomPair(c.roomLo + 4), z));
    const __m128d isBelow = _mm_and_pd(_mm_and_pd(_mm_cmple_pd(minXY, RoomPair(c.roomHi)),
                                                  _mm_cmple_pd(maxXY, RoomPair(c.roomHi + 2))),
                                       _mm_cmple_pd(z, RoomPair(c.roomHi + 4)));
    return _mm_movemask_pd(_mm_and_pd(isAbove, isBelow)) == 3;
}

// Four ends of a room, two doubles in each of `a` and `b` (low ends where `isLowA`, `isLowB`), as the floats
// nearest them inward: for a low end the least float at or above it, for a high end the greatest at or
// below it. The conversion gives one of the two floats around the end (or the end itself); where its double
// lies outward of the end, the float one step inward is the one: its bits one up where its sign is clear
// and one down where it is set for a low end, the other way for a high end. (Such a float is never the
// zero the step would leave wrongly: a low end's float below it is 0 only as +0, for an end above zero,
// and a high end's above it only as -0.)
// An infinity outward of its end (one beyond every float) steps to the greatest float of its sign; one that
// is its end does not, nor does a NaN, which compares false.
// Why the floats serve as the doubles did: a float widens to its double exactly, so a bound the float low
// end lets through (end <= float <= bound) the double let through too, and so for a high end; the floats'
// room lies within the doubles', and a move within it meets every test the doubles' room stood for. A
// bound within the doubles' room but not the floats' (within one float step of an end) goes the general
// way (MoveInGrid), which finds the cell and level kept and the level's bounds and reach as they are,
// leaves the grid as the room would have, and takes a room afresh.
template <bool isLowA, bool isLowB> [[gnu::always_inline]] inline __m128i InwardFloats(__m128d a, __m128d b) {
    const __m128 nearest = _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b));
    const __m128d backA = _mm_cvtps_pd(nearest), backB = _mm_cvtps_pd(_mm_movehl_ps(nearest, nearest));
    const __m128d outA = isLowA ? _mm_cmplt_pd(backA, a) : _mm_cmpgt_pd(backA, a);
    const __m128d outB = isLowB ? _mm_cmplt_pd(backB, b) : _mm_cmpgt_pd(backB, b);
    const __m128i isOut =
        _mm_castps_si128(_mm_shuffle_ps(_mm_castpd_ps(outA), _mm_castpd_ps(outB), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i bits = _mm_castps_si128(nearest);
    // All ones (one down) where the sign is set, else one up; for a high end the other way.
    const __m128i isHigh = _mm_setr_epi32(isLowA ? 0 : -1, isLowA ? 0 : -1, isLowB ? 0 : -1, isLowB ? 0 : -1);
    const __m128i step = _mm_or_si128(_mm_xor_si128(_mm_srai_epi32(bits, 31), isHigh), _mm_set1_epi32(1));
    return _mm_add_epi32(bits, _mm_and_si128(step, isOut));
}

// The collider's room, for the cell and level it is in. Every test a move makes of its bounds (StaysInCell's,
// the level's reach, and the level's bounds' min and max) is a sum, difference, product by a constant at or
// above zero, min or max of the bounds' parts, each rounded as IEEE rounds, so none of them goes down when
// a part of boundsMax (or of boundsMin, for those that go the other way) goes up. Bounds within a box then
// meet every test the box's extreme corners meet: the lowest bounds and the highest for the cell, the
// narrowest (highest boundsMin, lowest boundsMax) for the width above the level below's cells, the widest
// for the width up to the level's own and for the reach. While the collider stays in its level, the
// level's bounds and reach only grow (they start afresh only with a first member), and its cell only
// changes with KeepCell, which forgets the room: bounds in the room meet the tests as they stand then too.
// The box is the bounds with room each way, worked out roughly and then tried at its corners; failing that,
// the bounds alone, tried the same way; failing that, none.
// Whether bounds anywhere in a box (boundsMin's and boundsMax's x and z, each from its lowest to its
// highest) stay in the cell and level and leave the level's bounds and reach as they are.
[[gnu::always_inline]] inline bool IsRoom(const Collider& c, const GridLevel& level, __m128d lowMin, __m128d highMin,
                                          __m128d lowMax, __m128d highMax) {
    const __m128d isInLevel = _mm_and_pd(_mm_cmpge_pd(lowMin, _mm_setr_pd(level.lo.x, level.lo.z)),
                                         _mm_cmple_pd(highMax, _mm_setr_pd(level.hi.x, level.hi.z)));
    const __m128d isInCell = _mm_and_pd(_mm_cmple_pd(_mm_loadu_pd(&c.cellU0), CellUV(c, lowMin, lowMax)),
                                        _mm_cmplt_pd(CellUV(c, highMin, highMax), _mm_loadu_pd(&c.cellU1)));
    const double narrowest = WidthOf(highMin, lowMax), widest = WidthOf(lowMin, highMax);
    return _mm_movemask_pd(_mm_and_pd(isInLevel, isInCell)) == 3 && narrowest > c.cellWidthAbove &&
           widest <= c.cellWidthUpTo && !(level.reach[c.layer] < _mm_cvtsd_f64(ReachOf(c, lowMin, highMax)));
}

[[gnu::noinline]] void KeepRoom(Collider& c, const GridLevel& level) {
    if (level.count == 0) return ForgetRoom(c);
    const __m128d minXZ = _mm_setr_pd(c.boundsMin.x, c.boundsMin.z), maxXZ = _mm_setr_pd(c.boundsMax.x, c.boundsMax.z);
    const __m128d x0 = _mm_loadu_pd(&c.cellX0), x1 = _mm_loadu_pd(&c.cellX1);
    const __m128d reach = _mm_set1_pd(level.reach[c.layer]), zero = _mm_setzero_pd();
    // The room each way, x and z, by the rough sums: to the cell's sides, to the level's reach out of it
    // and to the level's bounds.
    const __m128d centre = _mm_mul_pd(_mm_set1_pd(0.5), _mm_add_pd(minXZ, maxXZ));
    const __m128d toLevelLo = _mm_sub_pd(minXZ, _mm_setr_pd(level.lo.x, level.lo.z));
    const __m128d toLevelHi = _mm_sub_pd(_mm_setr_pd(level.hi.x, level.hi.z), maxXZ);
    // Bounds on the level's own (their move has just grown it, or is the level's first) mostly go on
    // growing it: a room would not be taken.
    if (_mm_movemask_pd(_mm_cmple_pd(_mm_min_pd(toLevelLo, toLevelHi), zero)) != 0)
        return ForgetRoom(c);
    __m128d down = _mm_min_pd(_mm_min_pd(_mm_sub_pd(centre, x0), _mm_sub_pd(reach, _mm_sub_pd(x0, minXZ))), toLevelLo);
    __m128d up = _mm_min_pd(_mm_min_pd(_mm_sub_pd(x1, centre), _mm_sub_pd(reach, _mm_sub_pd(maxXZ, x1))), toLevelHi);
    // A box's width goes from the bounds' by as much as its room in each axis, either way, so the two ways
    // share what the level's widths leave: the nearer side (the one a move goes out of soonest) first.
    const double width = WidthOf(minXZ, maxXZ);
    const __m128d widthRoom = _mm_set1_pd(std::min(c.cellWidthUpTo - width, width - c.cellWidthAbove));
    const __m128d isDownNearer = _mm_cmple_pd(down, up);
    const __m128d downFirst = _mm_min_pd(down, widthRoom), upFirst = _mm_min_pd(up, widthRoom);
    const __m128d downShare = _mm_or_pd(_mm_and_pd(isDownNearer, downFirst),
                                        _mm_andnot_pd(isDownNearer, _mm_min_pd(down, _mm_sub_pd(widthRoom, upFirst))));
    const __m128d upShare = _mm_or_pd(_mm_andnot_pd(isDownNearer, upFirst),
                                      _mm_and_pd(isDownNearer, _mm_min_pd(up, _mm_sub_pd(widthRoom, downFirst))));
    // Rounding aside (the corners have the last word), each room is taken a little short.
    const __m128d kShort = _mm_set1_pd(0.999);
    down = _mm_mul_pd(_mm_max_pd(downShare, zero), kShort);
    up = _mm_mul_pd(_mm_max_pd(upShare, zero), kShort);
    __m128d lowMin = _mm_sub_pd(minXZ, down), highMin = _mm_add_pd(minXZ, up);
    __m128d lowMax = _mm_sub_pd(maxXZ, down), highMax = _mm_add_pd(maxXZ, up);
    if (!IsRoom(c, level, lowMin, highMin, lowMax, highMax)) [[unlikely]] {
        lowMin = highMin = minXZ;
        lowMax = highMax = maxXZ;
        if (!IsRoom(c, level, lowMin, highMin, lowMax, highMax)) return ForgetRoom(c);
    }
    // y only keeps within the level's bounds.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const __m128i xyLow = InwardFloats<true, true>(_mm_unpacklo_pd(lowMin, _mm_set_sd(level.lo.y)),
                                                   _mm_unpacklo_pd(lowMax, _mm_set_sd(-kInfinity)));
    const __m128i xyHigh = InwardFloats<false, false>(_mm_unpacklo_pd(highMin, _mm_set_sd(kInfinity)),
                                                      _mm_unpacklo_pd(highMax, _mm_set_sd(level.hi.y)));
    const __m128i z = InwardFloats<true, false>(_mm_unpackhi_pd(lowMin, lowMax), _mm_unpackhi_pd(highMin, highMax));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.roomLo), xyLow);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(c.roomLo + 4), z);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.roomHi), xyHigh);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(c.roomHi + 4), _mm_unpackhi_epi64(z, z));
}

template <class World> [[gnu::noinline]] void PlaceSolid(World& world, Collider& c) {
    world.GridPlace(c);
    // Filed in a cell afresh (or kept in its own): its next moves need not ask the grid again.
    if (c.gridLevel != kNotInGrid && c.gridLevel != kOversizeLevel) KeepRoom(c, world.levels[c.gridLevel]);
    world.MarkBulletStale(c);
}

// GridMove and GridLevel::Grow for a solid whose bounds left its room: as they work them out, with x and
// z two at a time and y and the third alone, by the very operations they make one at a time.
template <class World> [[gnu::noinline]] void MoveInGrid(World& world, Collider& c) {
    const __m128d minXY = _mm_loadu_pd(&c.boundsMin.x), minZ = _mm_load_sd(&c.boundsMin.z);
    const __m128d maxXY = _mm_loadu_pd(&c.boundsMax.x), maxZ = _mm_load_sd(&c.boundsMax.z);
    const __m128d minXZ = _mm_unpacklo_pd(minXY, minZ), maxXZ = _mm_unpacklo_pd(maxXY, maxZ);
    if (!StaysInCell(c, minXZ, maxXZ)) [[unlikely]]
        return PlaceSolid(world, c);
    const __m128d reach = ReachOf(c, minXZ, maxXZ);
    world.columns.Touch(c.group);
    GridLevel& level = world.levels[c.gridLevel];
    if (level.count == 0) [[unlikely]]
        return GrowFirst(world, c, level, _mm_cvtsd_f64(reach));
    // Grow's lo = glm::min(lo, boundsMin) and hi = glm::max(hi, boundsMax).
    _mm_storeu_pd(&level.lo.x, _mm_min_pd(minXY, _mm_loadu_pd(&level.lo.x)));
    _mm_store_sd(&level.lo.z, _mm_min_sd(minZ, _mm_load_sd(&level.lo.z)));
    _mm_storeu_pd(&level.hi.x, _mm_max_pd(maxXY, _mm_loadu_pd(&level.hi.x)));
    _mm_store_sd(&level.hi.z, _mm_max_sd(maxZ, _mm_load_sd(&level.hi.z)));
    if (level.reach[c.layer] < _mm_cvtsd_f64(reach)) {
        level.reach[c.layer] = _mm_cvtsd_f64(reach);
        level.marginMask = 0;
    }
    KeepRoom(c, level);
    world.MarkBulletStale(c);
}

// SetPaddedBounds, GridMove and GridLevel::Grow for a solid whose shape's origin and padded half sizes are
// given. Bounds in the solid's room leave its cell, its level's bounds and its reach as they are, so only
// the column lists and Bullet's copy hear of the move.
template <class World>
[[gnu::always_inline]] inline void FileSolid(World& world, Collider& c, glm::vec3 origin, __m128d paddedXY,
                                             __m128d paddedZ) {
    const __m128d originXY = _mm_cvtps_pd(_mm_setr_ps(origin.x, origin.y, 0.f, 0.f));
    const __m128d originZ = _mm_set_sd(origin.z);
    const __m128d minXY = _mm_sub_pd(originXY, paddedXY), maxXY = _mm_add_pd(originXY, paddedXY);
    const __m128d minZ = _mm_sub_sd(originZ, paddedZ), maxZ = _mm_add_sd(originZ, paddedZ);
    _mm_storeu_pd(&c.boundsMin.x, minXY);
    _mm_store_sd(&c.boundsMin.z, minZ);
    _mm_storeu_pd(&c.boundsMax.x, maxXY);
    _mm_store_sd(&c.boundsMax.z, maxZ);
    if (!IsInRoom(c, minXY, minZ, maxXY, maxZ)) [[unlikely]]
        return MoveInGrid(world, c);
    world.columns.Touch(c.group);
    world.MarkBulletStale(c);
}
#endif

// A solid whose rotation turns its shape's origin or its extent: the general sums, out of line, worked out
// again only for a rotation other than the one they were last worked out for. The origin is the position
// plus the turned offset, as ShapeOrigin adds them; its shortcut's offset is (+0, y, +0).
template <class World> [[gnu::always_inline]] inline void FileTurnedSolid(World& world, Collider& c) {
    c.shapeOrigin = c.position + c.turnedOffset;
    const glm::dvec3& padded = c.turnedExtent;
#if defined(__SSE2__)
    FileSolid(world, c, c.shapeOrigin, _mm_loadu_pd(&padded.x), _mm_load_sd(&padded.z));
#else
    World::SetPaddedBounds(c, padded);
    world.GridMove(c);
    world.MarkBulletStale(c);
#endif
}

// The turned parts worked out afresh for the solid's rotation; a call of its own, so that a move that keeps
// them (MoveTurnedSolid) needs no frame.
template <class World> [[gnu::noinline]] void TurnAndFileSolid(World& world, Collider& c, uint32_t zeroParts) {
    c.turnedOffset = HasZeroParts(zeroParts, c.originTurnZeros) ? glm::vec3(0.f, c.shapeOffset.y, 0.f)
                                                                : Turned(c.rotation, c.shapeOffset);
    c.turnedExtent = HasZeroParts(zeroParts, c.extentTurnZeros)
                         ? c.keptExtent
                         : TurnedSolidExtent(c, c.rotation) + double{kBoundsPad};
    c.turnedFor = c.rotation;
    FileTurnedSolid(world, c);
}

template <class World> [[gnu::noinline]] void MoveTurnedSolid(World& world, Collider& c, uint32_t zeroParts) {
    if (std::memcmp(&c.turnedFor, &c.rotation, sizeof c.rotation) != 0) return TurnAndFileSolid(world, c, zeroParts);
    FileTurnedSolid(world, c);
}

} // namespace

void CollisionWorld::SetPose(Collider& c, const glm::vec3& position, const glm::quat& rotation,
                             const glm::vec3& scale) {
    // A solid moved at the scale it was built with (its last usable scale, bit for bit) is the commonest
    // sync of all; a pose that did not change, as below, leaves it as it is. Its shape, its group and
    // Bullet's copy stay as they are, so only its pose, place, bounds and cell follow, in one pass; a pose
    // that cannot be used goes to the general path with nothing changed.
    if (c.isPoseUsable && IsConvex(c.kind) && std::memcmp(&scale, &c.poseScale, sizeof scale) == 0) [[likely]] {
        if (std::memcmp(&position, &c.position, sizeof position) == 0 &&
            std::memcmp(&rotation, &c.poseRotation, sizeof rotation) == 0)
            return;
#if defined(__SSE2__)
        // The rotation's four parts at once: glm's length, and the product with one over it part by part.
        const __m128 parts = _mm_loadu_ps(&rotation.x);
        const float rotationLength = math::LengthOfParts(parts);
        if (AreFinite(position, rotationLength) && rotationLength > 1e-6f) [[likely]] {
            const __m128 unit = _mm_mul_ps(parts, _mm_set1_ps(1.f / rotationLength));
            c.position = position;
            _mm_storeu_ps(&c.poseRotation.x, parts);
            _mm_storeu_ps(&c.rotation.x, unit);
            c.isUnrotated = _mm_movemask_ps(_mm_cmpeq_ps(unit, _mm_setr_ps(0.f, 0.f, 0.f, 1.f))) == 0xF;
            const auto zeroParts = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpeq_ps(unit, _mm_setzero_ps())));
            if (!HasZeroParts(zeroParts, c.originTurnZeros | c.extentTurnZeros)) [[unlikely]]
                return MoveTurnedSolid(*impl, c, zeroParts);
            // Neither the origin nor the extent turns (a capsule about its own axis, a sphere, a box not
            // turned): the offset is (+0, y, +0), and the origin ShapeOrigin's shortcut.
            c.shapeOrigin = {position.x + 0.f, position.y + c.shapeOffsetY, position.z + 0.f};
            return FileSolid(*impl, c, c.shapeOrigin, _mm_loadu_pd(&c.keptExtent.x), _mm_load_sd(&c.keptExtent.z));
        }
#else
        const float rotationLength = glm::length(rotation);
        if (AreFinite(position, rotationLength) && rotationLength > 1e-6f) {
            c.position = position;
            c.poseRotation = rotation;
            c.rotation = rotation * (1.f / rotationLength);
            c.isUnrotated = IsIdentity(c.rotation);
            return MoveTurnedSolid(*impl, c, ZeroParts(c.rotation));
        }
#endif
    }
    impl->SetAnyPose(c, position, rotation, scale);
}

void CollisionWorld::Impl::SetAnyPose(Collider& record, const glm::vec3& position, const glm::quat& rotation,
                                      const glm::vec3& scale) {
    Collider* c = &record;
    // A node that is flushed without having moved (its parent was touched, or it was set to where it
    // stood) leaves everything as it is; only the very same bits count as the same pose.
    if (c->isPoseUsable && std::memcmp(&position, &c->position, sizeof position) == 0 &&
        std::memcmp(&rotation, &c->poseRotation, sizeof rotation) == 0 &&
        std::memcmp(&scale, &c->poseScale, sizeof scale) == 0)
        return;
    const float rotationLength = glm::length(rotation);
    // Nodes are seldom rescaled: the last usable scale, bit for bit, is usable and leaves the shape as it
    // was built.
    const bool isScaleKept = std::memcmp(&scale, &c->poseScale, sizeof scale) == 0;
    const bool isUsable = AreFinite(position, glm::vec3(rotationLength)) && rotationLength > 1e-6f &&
                          (isScaleKept || (IsFinite(scale) && std::abs(scale.x) >= kMinScale &&
                                           std::abs(scale.y) >= kMinScale && std::abs(scale.z) >= kMinScale));
    c->isPoseUsable = isUsable;
    if (isUsable) {
        // No query may ever see a non-finite pose, so an unusable one keeps the last good one.
        c->position = position;
        c->poseRotation = rotation;
        c->poseScale = scale;
        c->rotation = rotation * (1.f / rotationLength);
        c->isUnrotated = IsIdentity(c->rotation);
        const glm::vec3 shapeScale = isScaleKept ? c->shapeScale : Impl::ShapeScaleOf(*c, scale);
        if (!isScaleKept && shapeScale != c->shapeScale) {
            // A rebuilt shape gets exact broadphase bounds in Bullet's tree at once.
            ApplyScale(*c, shapeScale);
            PlaceShape(*c);
            c->isBulletStale = false;
            Impl::SetBulletTransform(*c);
            UpdateBulletBounds(*c, 0.f);
        } else {
            PlaceShape(*c);
            if (!IsConvex(c->kind)) UpdateBulletBounds(*c, 0.f);
        }
        GridMove(*c);
    }
    UpdateFilter(*c);
}

void CollisionWorld::SetEnabled(uint32_t id, bool enabled) {
    if (Collider* c = impl->Find(id)) {
        c->isEnabled = enabled;
        impl->UpdateFilter(*c);
    }
}

void CollisionWorld::SetLayer(uint32_t id, int layer) {
    Collider* c = impl->Find(id);
    if (!c) return;
    if (layer < 0 || layer >= 32) {
        Log::Write("engine: layer " + std::to_string(layer) + " is outside 0..31; collider " +
                   std::to_string(id) + " keeps layer " + std::to_string(c->layer));
        return;
    }
    c->layer = layer;
    impl->UpdateFilter(*c);
}

void CollisionWorld::SetUser(uint32_t id, void* user) {
    if (Collider* c = impl->Find(id)) c->user = user;
}

bool CollisionWorld::Contains(uint32_t id) const {
    return impl->Find(id) != nullptr;
}

void* CollisionWorld::GetUser(uint32_t id) const {
    const Collider* c = impl->Find(id);
    return c ? c->user : nullptr;
}

namespace {

// One call a mesh hit, with glm's two turns inlined into it.
[[gnu::noinline, gnu::flatten]] glm::dvec3 MeshNormal(const Collider& c, double nx, double ny, double nz) {
    return MeshHitNormal(c.rotation, c.isUnrotated, c.shapeScale, nx, ny, nz);
}

// The answer handed out: the normal made unit and facing the ray, the rest in float. Kept to scalars, so
// that nothing goes through memory in pieces of another width on the way (each query pays for that).
// `isMesh`: the collider is known to be a mesh.
// The answer's hit with its normal already made.
[[gnu::always_inline]] inline RayHit MadeHit(const Collider& c, double px, double py, double pz, double distance,
                                             float nx, float ny, float nz) {
    RayHit hit;
    hit.point = glm::vec3(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz));
    hit.normal = glm::vec3(nx, ny, nz);
    hit.distance = static_cast<float>(distance);
    hit.collider = c.id;
    hit.user = c.user;
    return hit;
}

// `kept`: where to keep the normal handed out when the unturned mesh's needed no turn (null: nowhere).
template <bool isMesh = false>
[[gnu::always_inline]] inline RayHit Answer(const Collider& c, double px, double py, double pz, double distance,
                                            double nx, double ny, double nz, double dx, double dy, double dz,
                                            float* kept = nullptr) {
    bool isKept = false;
    if (isMesh || c.kind == ShapeKind::Mesh) [[unlikely]] {
        // Unturned meshes, the ground tiles, are answered here; the turns take a call.
        glm::dvec3 n;
        if (!(c.isUnrotated && UnturnedMeshHitNormal<isMesh>(c.shapeScale, nx, ny, nz, n)))
            n = MeshNormal(c, nx, ny, nz);
        else
            isKept = kept != nullptr;
        nx = n.x;
        ny = n.y;
        nz = n.z;
    }
    FaceTheRay(nx, ny, nz, dx, dy, dz);
    const RayHit hit = MadeHit(c, px, py, pz, distance, static_cast<float>(nx), static_cast<float>(ny),
                               static_cast<float>(nz));
    if (isKept) {
        kept[0] = hit.normal.x;
        kept[1] = hit.normal.y;
        kept[2] = hit.normal.z;
    }
    return hit;
}

// A query's answer, when it has run.
// (`origin` and `direction`: the segment's, or the query's copies of them, which a caller that kept no
// segment across the query reads back.)
[[gnu::always_inline]] inline RayHit QueryAnswer(const glm::dvec3& origin, const glm::dvec3& direction,
                                                 const ExactQuery& query) {
    const Collider* c = query.hit.collider;
    if (!c) return {};
    const double t = query.hit.t;
    const double dx = direction.x, dy = direction.y, dz = direction.z;
    return Answer(*c, origin.x + dx * t, origin.y + dy * t, origin.z + dz * t, t, query.hit.normal.x,
                  query.hit.normal.y, query.hit.normal.z, dx, dy, dz);
}
[[gnu::always_inline]] inline RayHit QueryAnswer(const Segment& seg, const ExactQuery& query) {
    return QueryAnswer(seg.origin, seg.direction, query);
}

// The same for a ray straight up or down onto an unturned height field, whose normals are kept by
// triangle as a downward ray hands them out (SetFieldCells). Such a normal is finite with a y above zero, so
// FaceTheRay's test is the sign of the y part, which is the ray's own (the x and z parts are zeros), and
// turning a normal round turns its floats round: their sign bits, as a float's negation does.
[[gnu::always_inline]] inline RayHit FieldAnswer(const Collider& c, double px, double py, double pz, double distance,
                                                 const unsigned char* kept, double dy) {
    // One by one, so that none goes through memory on the way.
    uint32_t x, y, z;
    std::memcpy(&x, kept, sizeof x);
    std::memcpy(&y, kept + sizeof x, sizeof y);
    std::memcpy(&z, kept + 2 * sizeof x, sizeof z);
    const uint32_t flip = dy > 0.0 ? 0x80000000u : 0u;
    RayHit hit;
    hit.point = glm::vec3(static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz));
    hit.normal = glm::vec3(std::bit_cast<float>(x ^ flip), std::bit_cast<float>(y ^ flip), std::bit_cast<float>(z ^ flip));
    hit.distance = static_cast<float>(distance);
    hit.collider = c.id;
    hit.user = c.user;
    return hit;
}

} // namespace

// Whether a ray the inline entry sent to the lists may take them: the switches allow it, and the origin
// passes NormaliseStraightRay's tests but for the direction's and the length's, made at the entry, and for
// x and z, which, not finite, fall outside the lists' columns (Truncated), so that the query's way turns
// the ray down.
[[gnu::always_inline]] inline bool CollisionWorld::IsListRayUsable(const glm::vec3& origin) const {
    return !isBulletNarrowphaseOnly && isColumnListUsed && std::abs(origin.y) <= std::numeric_limits<float>::max();
}

RayHit CollisionWorld::RaycastFields(const glm::vec3& origin, const glm::vec3& direction, float maxLength,
                                     uint32_t mask) const {
    // The ground's rays onto its height fields: the lists and the fields' solve, nothing else. A point the
    // lists do not hold goes the query's way. (The lists are made for the mask and hold fields alone while
    // `fieldRayMask` is the mask.)
    static_assert(kMinStraightY == kMinDirection);
    constexpr InsideStart kAny = InsideStart::PassOut;
    assert(impl->columns.IsFieldsOnly(mask));
    // The switches, but not the origin's y (IsListRayUsable): not finite, it is a miss here as it is the
    // query's way. Each field's y test comes first, and an infinity puts the ray's span beyond the bounds
    // (with an unlimited length, its far end is a not-a-number, which std::max and std::min leave for the
    // infinity); a not-a-number passes it but fails the solve's distance test.
    if (isBulletNarrowphaseOnly || !isColumnListUsed) [[unlikely]]
        return RaycastStraight(origin, direction, maxLength, mask, kAny);
    const float fy = direction.y;
    Segment seg;
    seg.origin = glm::dvec3(origin);
    seg.direction = glm::dvec3(direction.x, std::copysign(1.0, static_cast<double>(fy)), direction.z);
    seg.length = static_cast<double>(maxLength);
    const Collider* c = nullptr;
    double t = 0.0;
    const unsigned char* normal = nullptr;
    if (!impl->CastFieldColumn(seg, c, t, normal)) [[unlikely]]
        return RaycastStraight(origin, direction, maxLength, mask, kAny);
    if (!c) return {};
    const double dx = seg.direction.x, dy = seg.direction.y, dz = seg.direction.z;
    return FieldAnswer(*c, seg.origin.x + dx * t, seg.origin.y + dy * t, seg.origin.z + dz * t, t, normal, dy);
}

RayHit CollisionWorld::RaycastMeshes(const glm::vec3& origin, const glm::vec3& direction, float maxLength,
                                     uint32_t mask) const {
    // The ground's rays onto its meshes: the lists and the mesh's own test, nothing else.
    constexpr InsideStart kAny = InsideStart::PassOut;
    assert(impl->columns.IsMeshesOnly(mask));
    if (!IsListRayUsable(origin)) [[unlikely]]
        return RaycastStraight(origin, direction, maxLength, mask, kAny);
    const float fy = direction.y;
    ExactQuery query(glm::dvec3(origin),
                     glm::dvec3(direction.x, std::copysign(1.0, static_cast<double>(fy)), direction.z),
                     static_cast<double>(maxLength), mask, ExactQuery::Straight{});
    KeptMeshHit keptHit;
    if (!impl->CastMeshColumn(query, keptHit)) [[unlikely]]
        return RaycastStraight(origin, direction, maxLength, mask, kAny);
    const Collider* c = query.hit.collider;
    if (!c) return {};
    // Read back from the query, which the mesh's test was handed, rather than kept across its calls.
    const double t = query.hit.t;
    const double dx = query.direction.x, dy = query.direction.y, dz = query.direction.z;
    const double px = query.origin.x + dx * t, py = query.origin.y + dy * t, pz = query.origin.z + dz * t;
    // A hit on an unturned mesh whose triangle's normal needs no turn, by a ray straight down: the normal
    // handed out is made from the triangle's unit normal, its negation or not (a ray from below meets the
    // triangle from its back), and the shape scale, with the direction (+-0, -1, +-0). Divided by the
    // scale and made unit, the two differ in their signs alone, and facing the ray picks the one whose y
    // is above zero (the dot with the direction is -y: the products with the zeros are zeros, and adding
    // a zero to a number that is not zero leaves it). So once made, a triangle's answer is kept, by the
    // mesh and the scale, and handed out as it stands; where the scaled normal has a zero or is not
    // finite the turns are made (MeshNormal) and nothing is kept.
    if (keptHit.collider == c && dy < 0.0) {
        float* kept = c->mesh->rays.KeptNormal(&c->shapeScale.x, keptHit.triangle);
        if (!std::isnan(kept[0])) return MadeHit(*c, px, py, pz, t, kept[0], kept[1], kept[2]);
        return Answer<true>(*c, px, py, pz, t, query.hit.normal.x, query.hit.normal.y, query.hit.normal.z, dx, dy,
                            dz, kept);
    }
    return Answer<true>(*c, px, py, pz, t, query.hit.normal.x, query.hit.normal.y, query.hit.normal.z, dx, dy, dz);
}

RayHit CollisionWorld::RaycastStraight(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                                       InsideStart insideStart) const {
    if (isBulletNarrowphaseOnly) return RaycastSlanted(origin, direction, maxLength, mask, insideStart);
    Segment seg;
    if (!NormaliseStraightRay(origin, direction, maxLength, seg)) return {};
    ExactQuery query(seg.origin, seg.direction, seg.length, mask, ExactQuery::Straight{});
    query.isInsideHit = insideStart == InsideStart::Hit;
    if (!(isColumnListUsed && impl->CastColumn(query))) impl->CastExact(query);
    return QueryAnswer(seg, query);
}

RayHit CollisionWorld::RaycastSlanted(glm::vec3 origin, glm::vec3 direction, float maxLength, uint32_t mask,
                                      InsideStart insideStart) const {
    if (isBulletNarrowphaseOnly) {
        const Collider* c = nullptr;
        glm::dvec3 point(0.0), normal(0.0), rayDirection(0.0);
        double distance = 0.0;
        if (!impl->RaycastBullet(origin, direction, maxLength, mask, false, c, point, distance, normal,
                                 rayDirection))
            return {};
        return Answer(*c, point.x, point.y, point.z, distance, normal.x, normal.y, normal.z, rayDirection.x,
                      rayDirection.y, rayDirection.z);
    }
    Segment seg;
    if (!NormaliseRay(origin, direction, maxLength, seg)) return {};
    const bool isInsideHit = insideStart == InsideStart::Hit;
    if (!isSlantedWalkShortcut) [[unlikely]] {
        ExactQuery query(seg.origin, seg.direction, seg.length, mask);
        query.isInsideHit = isInsideHit;
        ExactQuery::isFieldPassOff = true;
        impl->CastExactGeneral(query);
        ExactQuery::isFieldPassOff = false;
        return QueryAnswer(seg, query);
    }
    // Missiles and shots: no zero in the direction, which the oblique walk takes straight away.
    if (ExactQuery query(seg.origin, seg.direction, seg.length, mask, ExactQuery::Oblique{}); query.HasFiniteInverse()) {
        query.isInsideHit = isInsideHit;
        impl->CastOblique(query);
        return QueryAnswer(query.origin, query.direction, query);
    }
    ExactQuery query(seg.origin, seg.direction, seg.length, mask);
    query.isInsideHit = isInsideHit;
    // Never straight up or down here (x or z is not a zero, and stays one after normalising).
    impl->CastExact(query);
    return QueryAnswer(seg, query);
}

bool CollisionWorld::HasColumnList(uint32_t mask) const {
    return impl->columns.isBuilt && impl->columns.mask == mask;
}

bool CollisionWorld::RayAny(glm::vec3 origin, glm::vec3 direction, float length, uint32_t mask,
                            InsideStart insideStart) const {
    if (isBulletNarrowphaseOnly) {
        const Collider* c = nullptr;
        double distance = 0.0;
        glm::dvec3 point(0.0), normal(0.0), rayDirection(0.0);
        return impl->RaycastBullet(origin, direction, length, mask, true, c, point, distance, normal,
                                   rayDirection);
    }
    Segment seg;
    if (!NormaliseRay(origin, direction, length, seg)) return false;
    ExactQuery query(seg.origin, seg.direction, seg.length, mask);
    query.isAnyHitEnough = true;
    query.isInsideHit = insideStart == InsideStart::Hit;
    impl->CastExact(query);
    return query.hit.collider != nullptr;
}

} // namespace engine