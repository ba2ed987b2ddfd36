#include "engine/physics/CollisionWorldImpl.h"

namespace engine {

namespace {

// A cell's hash in two parts: the row's (its z and level), which a walk along the row keeps, and the x.
// A row's cells follow one another in the bucket table from a place the row's part spreads out, so that
// the few cells of a short ray along a row mostly share a cache line of the table. (Which cells share a
// bucket changes nothing a walk meets, nor in what order: it takes a cell's members from its bucket's list
// in the order they were filed, and every other entry there fails the cell test.)
[[gnu::always_inline]] inline uint32_t RowHashPart(int level, int32_t z) {
    const uint32_t h = static_cast<uint32_t>(z) * 0x85EBCA77u ^ static_cast<uint32_t>(level) * 0xC2B2AE3Du;
    return h ^ (h >> 15);
}
[[gnu::always_inline]] inline uint32_t CellHashIn(uint32_t rowPart, int32_t x) {
    return rowPart + static_cast<uint32_t>(x);
}

// One slab of ClipToBox for a ray component of known sign (never a zero), its two ends taken in the order
// ClipToBox's swap leaves them. With lo <= hi, as every level's and collider's bounds are (they are
// finite: a pose that is not never reaches the grid), rounding keeps the nearer end no larger than the
// farther, so the swap is known beforehand; only two equal ends may come out the other way round, and
// those differ at most as zeros of the two signs, which nothing after the clip tells apart (ClipToBox's
// own slab order allows the same).
template <bool isPositive>
[[gnu::always_inline]] inline bool ClipSlab(double o, double inverse, double lo, double hi, double& t0, double& t1) {
    const double ta = ((isPositive ? lo : hi) - o) * inverse;
    const double tb = ((isPositive ? hi : lo) - o) * inverse;
    // std::max's choice without a branch: from a start of 0 the compiler would branch on the sign of `ta`,
    // which the rays give no pattern to.
    t0 = Larger(t0, ta);
    t1 = std::min(t1, tb);
    return !(t0 > t1);
}

// WalkOneLevel's cells for a short ray, whose part on the level lies within x in [xLo, xHi] and z in
// [zLo, zHi]: false when that box, the margin m around it included, is wider than three cells in x or z.
[[gnu::always_inline]] inline bool ShortRayCells(double xLo, double xHi, double zLo, double zHi, double m,
                                                 const GridLevel& lv, int32_t& cx0, int32_t& cx1,
                                                 int32_t& cz0, int32_t& cz1) {
    const double width = (xHi - xLo) + 2.0 * m, depth = (zHi - zLo) + 2.0 * m;
    if (!(width <= 3.0 * lv.cellSize && depth <= 3.0 * lv.cellSize)) return false;
    const double inverse = lv.inverseCell;
    cx0 = static_cast<int32_t>(FloorToInt((xLo - m) * inverse));
    cx1 = static_cast<int32_t>(FloorToInt((xHi + m) * inverse));
    cz0 = static_cast<int32_t>(FloorToInt((zLo - m) * inverse));
    cz1 = static_cast<int32_t>(FloorToInt((zHi + m) * inverse));
    return true;
}

#if defined(__SSE2__)
// ShortRayCells with x and z side by side: `lo` is (xLo, zLo), `hi` (xHi, zHi), and the sums and products
// are the same, lane by lane. The floor goes through 32 bits, which gives FloorToInt's value wherever the
// cells' numbers stay well inside them: so for a ray near the world's middle (coordinates below kNearby
// twice over), on a level whose cells are at least kFinestCell wide and whose margin is at most one and a
// half cells once the box has passed the width test. The level's numbers come as MarginFor kept them for
// the query's mask, side by side already.
[[gnu::always_inline]] inline bool NearbyShortRayCells(__m128d lo, __m128d hi, const GridLevel& lv,
                                                       int32_t& cx0, int32_t& cx1, int32_t& cz0,
                                                       int32_t& cz1) {
    const __m128d margin = _mm_load_pd(lv.marginXZ);
    const __m128d extent = _mm_add_pd(_mm_sub_pd(hi, lo), _mm_load_pd(lv.twiceMarginXZ));
    if (_mm_movemask_pd(_mm_cmple_pd(extent, _mm_load_pd(lv.threeCellsXZ))) != 3) return false;
    const __m128d inverse = _mm_load_pd(lv.inverseCellXZ);
    const __m128d first = _mm_mul_pd(_mm_sub_pd(lo, margin), inverse);
    const __m128d last = _mm_mul_pd(_mm_add_pd(hi, margin), inverse);
    // Towards zero, then one less where that came out above the value (all ones is -1 in each lane).
    const __m128i firstCut = _mm_cvttpd_epi32(first), lastCut = _mm_cvttpd_epi32(last);
    const __m128d firstOver = _mm_cmpgt_pd(_mm_cvtepi32_pd(firstCut), first);
    const __m128d lastOver = _mm_cmpgt_pd(_mm_cvtepi32_pd(lastCut), last);
    const __m128i over = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(firstOver), _mm_castpd_ps(lastOver), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i cells = _mm_add_epi32(_mm_unpacklo_epi64(firstCut, lastCut), over);
    cx0 = _mm_cvtsi128_si32(cells);
    cz0 = _mm_cvtsi128_si32(_mm_shuffle_epi32(cells, _MM_SHUFFLE(1, 1, 1, 1)));
    cx1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(cells, _MM_SHUFFLE(2, 2, 2, 2)));
    cz1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(cells, _MM_SHUFFLE(3, 3, 3, 3)));
    return true;
}
#endif

} // namespace

uint32_t CollisionWorld::Impl::CellHash(int level, int32_t x, int32_t z) {
    return CellHashIn(RowHashPart(level, z), x);
}

void CollisionWorld::Impl::Rehash(size_t size) {
    // Every bucket list is made again, in the table's order.
    columns.Drop();
    buckets.assign(size, nullptr);
    bucketMask = static_cast<uint32_t>(size - 1);
    for (auto& [id, c] : colliders) {
        if (c->gridLevel == kNotInGrid || c->gridLevel == kOversizeLevel) continue;
        c->bucket = CellHash(c->gridLevel, c->cellX, c->cellZ) & bucketMask;
        Link(buckets[c->bucket], *c);
    }
}

void CollisionWorld::Impl::Link(Collider*& head, Collider& c) {
    c.gridPrev = nullptr;
    c.gridNext = head;
    if (head) head->gridPrev = &c;
    head = &c;
}

void CollisionWorld::Impl::Unlink(Collider*& head, Collider& c) {
    if (c.gridPrev)
        c.gridPrev->gridNext = c.gridNext;
    else
        head = c.gridNext;
    if (c.gridNext) c.gridNext->gridPrev = c.gridPrev;
    c.gridPrev = c.gridNext = nullptr;
}

void CollisionWorld::Impl::GridInsert(Collider& c) {
    int level;
    int32_t x = 0, z = 0;
    double reach = 0.0;
    Place(c, level, x, z, reach);
    columns.Touch(c.group);
    c.gridLevel = level;
    if (level == kOversizeLevel) {
        KeepCell(c);
        Link(oversize, c);
        oversizeLayers.Count(c.group, +1);
        return;
    }
    c.cellX = x;
    c.cellZ = z;
    KeepCell(c);
    c.bucket = CellHash(level, x, z) & bucketMask;
    Link(buckets[c.bucket], c);
    GridLevel& lv = levels[level];
    lv.Grow(c, reach);
    ++lv.count;
    c.levelPrev = nullptr;
    c.levelNext = lv.members;
    if (lv.members) lv.members->levelPrev = &c;
    lv.members = &c;
    filledLevels |= 1u << level;
    lv.CountLayer(c.group, +1);
}

void CollisionWorld::Impl::GridRemove(Collider& c) {
    if (c.gridLevel == kNotInGrid) return;
    columns.Touch(c.group);
    if (c.gridLevel == kOversizeLevel) {
        Unlink(oversize, c);
        oversizeLayers.Count(c.group, -1);
    } else {
        Unlink(buckets[c.bucket], c);
        GridLevel& lv = levels[c.gridLevel];
        if (c.levelPrev)
            c.levelPrev->levelNext = c.levelNext;
        else
            lv.members = c.levelNext;
        if (c.levelNext) c.levelNext->levelPrev = c.levelPrev;
        c.levelPrev = c.levelNext = nullptr;
        if (--lv.count == 0) filledLevels &= ~(1u << c.gridLevel);
        lv.CountLayer(c.group, -1);
    }
    c.gridLevel = kNotInGrid;
    KeepCell(c);
}

void CollisionWorld::Impl::GridRelink(Collider& c) {
    GridRemove(c);
    GridInsert(c);
}

void CollisionWorld::Impl::TestMembers(int level, ExactQuery& query) const {
    for (const Collider* c = levels[level].members; c; c = c->levelNext) {
        query.Test(*c);
        if (query.isDone) return;
    }
}

// `isOblique`: the query wants the closest hit along a direction with no zero component. So it never
// ends early (only an any-hit query's hit sets isDone), never tests a level's members in place of its
// cells, is not vertical, and no slab test meets a zero. The same colliders are met in the same order with
// the same numbers; only tests whose outcome is known are left out.
template <bool isOblique>
[[gnu::always_inline]] inline void CollisionWorld::Impl::WalkOneLevel(int level, ExactQuery& query) const {
    const GridLevel& lv = levels[level];
    const glm::dvec3& o = query.origin;
    const glm::dvec3& d = query.direction;
    auto isDone = [&] { return !isOblique && query.isDone; };
    auto clip = [&](const glm::dvec3& lo, const glm::dvec3& hi, double& t0, double& t1) {
        return ClipToBox<!isOblique>(o, d, query.inverse, lo, hi, t0, t1);
    };
    // A cell's members as VisitCell tests them; an oblique query's Test is the layer test, the clip and
    // the cast. Written out where the cells are walked: as a call, it cost more than itself, and the row
    // walk kept its values on the stack across it.
    auto visit = [&](int32_t x, int32_t z) __attribute__((always_inline)) {
        if constexpr (isOblique) {
            for (const Collider* c = buckets[CellHash(level, x, z) & bucketMask]; c; c = c->gridNext) {
                if (c->gridLevel != level || c->cellX != x || c->cellZ != z || (c->group & query.mask) == 0)
                    continue;
                double t0 = 0.0, t1 = query.best;
                if (clip(c->boundsMin, c->boundsMax, t0, t1)) query.Cast(*c, t0, t1);
            }
        } else {
            VisitCell(level, x, z, query);
        }
    };
    const double m = lv.MarginFor(query.mask);
    double t0 = 0.0, t1 = query.best;
    const bool isVertical = !isOblique && query.isVertical;
    if (isVertical) {
        if (o.x < lv.lo.x - m || o.x > lv.hi.x + m || o.z < lv.lo.z - m || o.z > lv.hi.z + m) return;
    } else if (isOblique) {
        // A level's members lie flat and wide, so a slanted ray that misses them mostly passes above or
        // below. A zero t1 whose sign differs from the x-first clip's changes nothing below: it only meets
        // the ray's ends and floors after the margin, and compares.
        if (!ClipToBox<false, true>(o, d, query.inverse, lv.lo, lv.hi, t0, t1)) return;
    } else if (!clip(lv.lo, lv.hi, t0, t1)) {
        return;
    }
    // A short ray, or one straight up or down, covers few cells: all the cells of its box in x and z.
    // (An unlimited vertical ray keeps its end at infinity; it stays on its point all the same.)
    const double x0 = o.x + d.x * t0, z0 = o.z + d.z * t0;
    const double x1 = isVertical ? x0 : o.x + d.x * t1, z1 = isVertical ? z0 : o.z + d.z * t1;
    const double width = std::abs(x1 - x0) + 2.0 * m, depth = std::abs(z1 - z0) + 2.0 * m;
    if (width <= 3.0 * lv.cellSize && depth <= 3.0 * lv.cellSize) {
        const double inverse = lv.inverseCell;
        const auto cx0 = static_cast<int32_t>(FloorToInt((std::min(x0, x1) - m) * inverse));
        const auto cx1 = static_cast<int32_t>(FloorToInt((std::max(x0, x1) + m) * inverse));
        const auto cz0 = static_cast<int32_t>(FloorToInt((std::min(z0, z1) - m) * inverse));
        const auto cz1 = static_cast<int32_t>(FloorToInt((std::max(z0, z1) + m) * inverse));
        if (!isOblique && query.isAnyHitEnough && lv.count < (cx1 - cx0 + 1) * (cz1 - cz0 + 1)) {
            TestMembers(level, query);
            return;
        }
        for (int32_t z = cz0; z <= cz1; ++z)
            for (int32_t x = cx0; x <= cx1; ++x) {
                visit(x, z);
                if (isDone()) return;
            }
        return;
    }

    const int major = std::abs(d.x) > std::abs(d.z) ? 0 : 2, minor = 2 - major;
    const double size = lv.cellSize, inverse = lv.inverseCell;
    const double pa = o[major] + d[major] * t0, pb = o[major] + d[major] * t1;
    const int64_t first = FloorToInt((std::min(pa, pb) - m) * inverse);
    const int64_t last = FloorToInt((std::max(pa, pb) + m) * inverse);
    const bool isForward = d[major] >= 0.0;
    const int64_t rows = last - first + 1;
    // A few colliders spread far apart would have the walk visit many empty cells; past a point,
    // testing the level's members one by one is cheaper.
    const double slope = std::abs(d[minor]) / std::max(std::abs(d[major]), 1e-300);
    const double cellsPerRow = std::min(1.0 + (slope * size + 2.0 * m) * inverse, 1e18);
    if (!isOblique && query.isAnyHitEnough &&
        static_cast<double>(lv.count) < static_cast<double>(rows) * cellsPerRow) {
        TestMembers(level, query);
        return;
    }
    if (static_cast<double>(rows) * cellsPerRow > 8.0 * lv.count + 64.0) {
        for (const auto& [id, c] : colliders) {
            if (c->gridLevel != level) continue;
            query.Test(*c);
            if (isDone()) return;
        }
        return;
    }
    for (int64_t k = 0; k < rows; ++k) {
        const int64_t row = isForward ? first + k : last - k;
        double ta = t0, tb = std::min(t1, query.best);
        if (isOblique || d[major] != 0.0) {
            double u = (static_cast<double>(row) * size - m - o[major]) * query.inverse[major];
            double v = (static_cast<double>(row + 1) * size + m - o[major]) * query.inverse[major];
            if (u > v) std::swap(u, v);
            if (u > query.best) return;
            ta = std::max(ta, u);
            tb = std::min(tb, v);
        }
        if (ta > tb) continue;
        const double qa = o[minor] + d[minor] * ta, qb = o[minor] + d[minor] * tb;
        const int64_t c0 = FloorToInt((std::min(qa, qb) - m) * inverse);
        const int64_t c1 = FloorToInt((std::max(qa, qb) + m) * inverse);
        for (int64_t col = c0; col <= c1; ++col) {
            const auto r32 = static_cast<int32_t>(row), c32 = static_cast<int32_t>(col);
            if (major == 0)
                visit(r32, c32);
            else
                visit(c32, r32);
            if (isDone()) return;
        }
    }
}

void CollisionWorld::Impl::WalkLevel(int level, ExactQuery& query) const {
    WalkOneLevel(level, query);
}

// WalkOneLevel<true> over every level, for a direction of known signs whose inverse is finite, as
// missiles' and shots' rays are. The same colliders are cast in the same order with the same numbers:
// the ray's parts are read once (no test changes them), each slab's ends come in their known order
// (ClipSlab), and a short ray's cells are walked as WalkOneLevel walks them, with the row's part of the
// hash made once a row; a level the ray crosses too far for that goes to WalkOneLevel itself.
template <bool isPosX, bool isPosY, bool isPosZ>
void CollisionWorld::Impl::WalkObliqueSigned(const Impl& impl, ExactQuery& query) {
    const double ox = query.origin.x, oy = query.origin.y, oz = query.origin.z;
    const double dx = query.direction.x, dz = query.direction.z;
    const double ix = query.inverse.x, iy = query.inverse.y, iz = query.inverse.z;
    const uint32_t mask = query.mask;
    Collider* const* const table = impl.buckets.data();
    const uint32_t tableMask = impl.bucketMask;
    // Near the world's middle, the cells of a short ray come from the whole ray rather than its part
    // within the level's bounds. Those cells hold all that WalkOneLevel's do, in the same order (by z,
    // then x, then the bucket's list), and more only where a member's clip fails: the part within a
    // member's bounds lies within the level's part (the level's bounds hold the member's, and each slab's
    // rounding is monotone), and the margin around the cells takes in the rounding of the point there by
    // far while coordinates stay below kNearby. So only clips that fail are added, and the level's own x
    // and z slabs, which change nothing else, are left out; its y slab stays, as it turns most rays away
    // from a level of ground.
    constexpr double kNearby = 1e6;
#if defined(__SSE2__)
    // The origin and the direction in x and z, side by side.
    const __m128d originXZ = _mm_setr_pd(ox, oz), directionXZ = _mm_setr_pd(dx, dz);
#endif
    // The level walk, made once for each kind of ray so that each keeps to what it needs.
    auto walk = [&]<bool isNearby>() __attribute__((always_inline)) {
        for (uint32_t rest = impl.filledLevels; rest != 0; rest &= rest - 1) {
            const int level = std::countr_zero(rest);
            const GridLevel& lv = impl.levels[level];
            if ((lv.layers.layers & mask) == 0) continue;
            const double m = lv.MarginFor(mask);
            // The level's bounds y first, as WalkOneLevel clips them.
            double t0 = 0.0, t1 = query.best;
            if (!ClipSlab<isPosY>(oy, iy, lv.lo.y, lv.hi.y, t0, t1)) continue;
            // The ends of the ray's part in x and z; lower first below: t0 <= t1, so the direction's sign
            // orders them (rounding is monotone), as std::min and std::max would, but for equal ends, which
            // then differ at most as zeros of the two signs; a difference of two ends is the negated
            // difference the other way round, which is what std::abs makes of it.
            int32_t cx0, cx1, cz0, cz1;
            bool isShort;
            if constexpr (isNearby) {
    #if defined(__SSE2__)
                // From the origin to (ox + dx * best, oz + dz * best); a lane takes the origin as its lower
                // end where the direction is above zero. (_mm_move_sd takes its second's low lane, its
                // first's high.)
                const __m128d end = _mm_add_pd(originXZ, _mm_mul_pd(directionXZ, _mm_set1_pd(query.best)));
                __m128d lo, hi;
                if constexpr (isPosX == isPosZ) {
                    lo = isPosX ? originXZ : end;
                    hi = isPosX ? end : originXZ;
                } else {
                    lo = isPosX ? _mm_move_sd(end, originXZ) : _mm_move_sd(originXZ, end);
                    hi = isPosX ? _mm_move_sd(originXZ, end) : _mm_move_sd(end, originXZ);
                }
                isShort = NearbyShortRayCells(lo, hi, lv, cx0, cx1, cz0, cz1);
    #else
                const double x1 = ox + dx * query.best, z1 = oz + dz * query.best;
                isShort = ShortRayCells(isPosX ? ox : x1, isPosX ? x1 : ox, isPosZ ? oz : z1, isPosZ ? z1 : oz,
                                        m, lv, cx0, cx1, cz0, cz1);
    #endif
            } else {
                if (!ClipSlab<isPosX>(ox, ix, lv.lo.x, lv.hi.x, t0, t1) ||
                    !ClipSlab<isPosZ>(oz, iz, lv.lo.z, lv.hi.z, t0, t1))
                    continue;
                const double x0 = ox + dx * t0, z0 = oz + dz * t0;
                const double x1 = ox + dx * t1, z1 = oz + dz * t1;
                isShort = ShortRayCells(isPosX ? x0 : x1, isPosX ? x1 : x0, isPosZ ? z0 : z1, isPosZ ? z1 : z0,
                                        m, lv, cx0, cx1, cz0, cz1);
            }
            if (!isShort) {
                impl.WalkOneLevel<true>(level, query);
                continue;
            }
            for (int32_t z = cz0; z <= cz1; ++z) {
                const uint32_t rowPart = RowHashPart(level, z);
                for (int32_t x = cx0; x <= cx1; ++x)
                    for (const Collider* c = table[CellHashIn(rowPart, x) & tableMask]; c; c = c->gridNext) {
                        if (c->cellX != x || c->cellZ != z || c->gridLevel != level || (c->group & mask) == 0)
                            continue;
                        // The collider's bounds x first, as Test clips them.
                        double ta = 0.0, tb = query.best;
                        if (!ClipSlab<isPosX>(ox, ix, c->boundsMin.x, c->boundsMax.x, ta, tb)) continue;
                        // A height field the ray passes over or under would record nothing in Cast
                        // (IsFieldPassedBy, asked there the same way): the call is left out, and one that is
                        // made need not ask again. The check reads neither the slabs' ends nor anything they
                        // change, and the field's cast reads no ends either, so it may come before the y and z
                        // slabs: a field it turns away is one Cast would record nothing for, and one it lets
                        // through still meets those slabs, which turn away what they turned away before.
                        if (c->kind == ShapeKind::HeightField && c->isUnrotated &&
                            query.IsFieldPassedBy(*c, query.origin - glm::dvec3(c->position), query.direction))
                            continue;
                        if (ClipSlab<isPosY>(oy, iy, c->boundsMin.y, c->boundsMax.y, ta, tb) &&
                            ClipSlab<isPosZ>(oz, iz, c->boundsMin.z, c->boundsMax.z, ta, tb))
                            query.Cast<true>(*c, ta, tb);
                    }
            }
        }
    };
    if (std::abs(ox) < kNearby && std::abs(oz) < kNearby && query.best < kNearby) [[likely]]
        walk.template operator()<true>();
    else
        walk.template operator()<false>();
}

const CollisionWorld::Impl::ObliqueWalk CollisionWorld::Impl::kObliqueWalks[8] = {
    &WalkObliqueSigned<false, false, false>, &WalkObliqueSigned<true, false, false>,
    &WalkObliqueSigned<false, true, false>,  &WalkObliqueSigned<true, true, false>,
    &WalkObliqueSigned<false, false, true>,  &WalkObliqueSigned<true, false, true>,
    &WalkObliqueSigned<false, true, true>,   &WalkObliqueSigned<true, true, true>};

void CollisionWorld::Impl::CastExactGeneral(ExactQuery& query) const {
    for (uint32_t rest = filledLevels; rest != 0 && !query.isDone; rest &= rest - 1) {
        const int level = std::countr_zero(rest);
        if ((levels[level].layers.layers & query.mask) != 0) WalkLevel(level, query);
    }
    if (query.isDone || (oversizeLayers.layers & query.mask) == 0) return;
    for (const Collider* c = oversize; c && !query.isDone; c = c->gridNext)
        query.Test(*c);
}

void CollisionWorld::Impl::WalkLevels(ExactQuery& query) const {
    // Missiles and shots: a closest hit along a direction with no zero component, the commonest slanted
    // query, walks without the tests that cannot apply to it.
    const glm::dvec3& d = query.direction;
    // (Such a query whose inverse is finite never comes here: the slanted ray takes it to CastOblique first.)
    if (!query.isAnyHitEnough && d.x != 0.0 && d.y != 0.0 && d.z != 0.0) {
        for (uint32_t rest = filledLevels; rest != 0; rest &= rest - 1) {
            const int level = std::countr_zero(rest);
            if ((levels[level].layers.layers & query.mask) != 0) WalkOneLevel<true>(level, query);
        }
        return;
    }
    for (uint32_t rest = filledLevels; rest != 0 && !query.isDone; rest &= rest - 1) {
        const int level = std::countr_zero(rest);
        if ((levels[level].layers.layers & query.mask) != 0) WalkOneLevel(level, query);
    }
}

void CollisionWorld::Impl::CastStraight(ExactQuery& query) const {
    const double ox = query.origin.x, oz = query.origin.z;
    for (uint32_t rest = filledLevels; rest != 0; rest &= rest - 1) {
        const int level = std::countr_zero(rest);
        const GridLevel& lv = levels[level];
        if ((lv.layers.layers & query.mask) == 0) continue;
        const double m = lv.MarginFor(query.mask);
        if (ox < lv.lo.x - m || ox > lv.hi.x + m || oz < lv.lo.z - m || oz > lv.hi.z + m) continue;
        if (!lv.IsSearchedAroundAPoint(m)) {
            WalkLevel(level, query);
            if (query.isDone) return;
            continue;
        }
        const double inverse = lv.inverseCell;
        const auto cx0 = static_cast<int32_t>(FloorToInt((ox - m) * inverse));
        const auto cx1 = static_cast<int32_t>(FloorToInt((ox + m) * inverse));
        const auto cz0 = static_cast<int32_t>(FloorToInt((oz - m) * inverse));
        const auto cz1 = static_cast<int32_t>(FloorToInt((oz + m) * inverse));
        for (int32_t z = cz0; z <= cz1; ++z)
            for (int32_t x = cx0; x <= cx1; ++x) {
                VisitCell<true>(level, x, z, query);
                if (query.isDone) return;
            }
    }
    if ((oversizeLayers.layers & query.mask) == 0) return;
    for (const Collider* c = oversize; c && !query.isDone; c = c->gridNext)
        query.TestStraight(*c);
}

bool CollisionWorld::Impl::PrepareColumns(uint32_t mask) const {
    ColumnIndex& ci = columns;
    if (ci.mask != mask) {
        // Lists made for another mask keep it until they are dropped.
        if (ci.isBuilt) return false;
        ci.Drop();
        ci.mask = mask;
        ci.asked = 1;
        return false;
    }
    if (ci.isRefused || ++ci.asked < 2) return false;
    BuildColumns();
    return ci.isBuilt;
}

void CollisionWorld::Impl::BuildColumns() const {
    ColumnIndex& ci = columns;
    const uint32_t mask = ci.mask;
    ci.isRefused = true;
    ci.members.clear();
    for (uint32_t rest = filledLevels; rest != 0; rest &= rest - 1) {
        const int level = std::countr_zero(rest);
        const GridLevel& lv = levels[level];
        if ((lv.layers.layers & mask) == 0) continue;
        // A level CastStraight hands to the slanted walk, which may meet members in another order.
        if (!lv.IsSearchedAroundAPoint(lv.MarginFor(mask))) return;
        for (const Collider* c = lv.members; c; c = c->levelNext) {
            if ((c->group & mask) == 0) continue;
            uint32_t rank = 0;
            for (const Collider* before = c->gridPrev; before; before = before->gridPrev)
                ++rank;
            ci.members.push_back({level, c->cellZ, c->cellX, rank, c});
        }
    }
    if ((oversizeLayers.layers & mask) != 0) {
        uint32_t rank = 0;
        for (const Collider* c = oversize; c; c = c->gridNext, ++rank)
            if ((c->group & mask) != 0) ci.members.push_back({kOversizeLevel, 0, 0, rank, c});
    }
    if (ci.members.empty()) return;
    std::sort(ci.members.begin(), ci.members.end(), [](const ColumnIndex::Member& a, const ColumnIndex::Member& b) {
        if (a.level != b.level) return a.level < b.level;
        if (a.z != b.z) return a.z < b.z;
        if (a.x != b.x) return a.x < b.x;
        return a.rank < b.rank;
    });

    const bool isFieldsOnly = std::all_of(ci.members.begin(), ci.members.end(), [](const ColumnIndex::Member& member) {
        return member.collider->kind == ShapeKind::HeightField && member.collider->isUnrotated;
    });
    // The columns span the members' bounds; a few across the smallest member, so that most of a tile's
    // columns list that tile alone. More for fields alone, whose rays take a column within one field
    // (FieldSpot) on a way of their own.
    const double kColumnsAcrossSmallest = isFieldsOnly ? 16.0 : 4.0;
    constexpr double kMostColumns = 1 << 14;
    constexpr size_t kMostEntries = size_t{1} << 18;
    glm::dvec2 lo(ci.members[0].collider->boundsMin.x, ci.members[0].collider->boundsMin.z);
    glm::dvec2 hi(ci.members[0].collider->boundsMax.x, ci.members[0].collider->boundsMax.z);
    double smallest = std::numeric_limits<double>::infinity();
    for (const ColumnIndex::Member& member : ci.members) {
        const Collider& c = *member.collider;
        lo = glm::min(lo, glm::dvec2(c.boundsMin.x, c.boundsMin.z));
        hi = glm::max(hi, glm::dvec2(c.boundsMax.x, c.boundsMax.z));
        smallest = std::min(smallest, std::min(c.boundsMax.x - c.boundsMin.x, c.boundsMax.z - c.boundsMin.z));
    }
    const double spanX = hi.x - lo.x, spanZ = hi.y - lo.y;
    if (!(smallest > 0.0 && spanX < 1e300 && spanZ < 1e300)) return;
    double size = smallest / kColumnsAcrossSmallest;
    // Tiles laid edge to edge overlap by their padding: starting half a column out keeps those strips off
    // the columns' own edges.
    auto columnsFor = [&](double s) {
        return (std::floor((spanX + s) / s) + 1.0) * (std::floor((spanZ + s) / s) + 1.0);
    };
    while (columnsFor(size) > kMostColumns)
        size *= 2.0;
    ci.inverse = 1.0 / size;
    ci.x0 = lo.x - 0.5 * size;
    ci.z0 = lo.y - 0.5 * size;
    auto column = [&](double v, double origin) {
        return static_cast<int32_t>(ColumnIndex::ColumnOf(v, origin, ci.inverse));
    };
    ci.countX = column(hi.x, ci.x0) + 1;
    ci.countZ = column(hi.y, ci.z0) + 1;
    const size_t columns = static_cast<size_t>(ci.countX) * static_cast<size_t>(ci.countZ);

    // Room to spare, so that the lists made again as tiles come and go seldom need more.
    auto reserve = [](auto& list, size_t size) {
        if (list.capacity() < size) list.reserve(2 * size);
    };
    reserve(ci.starts, columns + 1);
    reserve(ci.fill, columns);
    ci.starts.assign(columns + 1, 0);
    size_t total = 0;
    for (const ColumnIndex::Member& member : ci.members) {
        const Collider& c = *member.collider;
        const int32_t i0 = column(c.boundsMin.x, ci.x0), i1 = column(c.boundsMax.x, ci.x0);
        const int32_t j0 = column(c.boundsMin.z, ci.z0), j1 = column(c.boundsMax.z, ci.z0);
        total += static_cast<size_t>(i1 - i0 + 1) * static_cast<size_t>(j1 - j0 + 1);
        if (total > kMostEntries) return;
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
                ++ci.starts[static_cast<size_t>(j) * ci.countX + i + 1];
    }
    for (size_t k = 0; k < columns; ++k)
        ci.starts[k + 1] += ci.starts[k];
    ci.fill.assign(ci.starts.begin(), ci.starts.end() - 1);
    reserve(ci.entries, total);
    ci.entries.resize(total);
    for (const ColumnIndex::Member& member : ci.members) {
        const Collider& c = *member.collider;
        const int32_t i0 = column(c.boundsMin.x, ci.x0), i1 = column(c.boundsMax.x, ci.x0);
        const int32_t j0 = column(c.boundsMin.z, ci.z0), j1 = column(c.boundsMax.z, ci.z0);
        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i)
                ci.entries[ci.fill[static_cast<size_t>(j) * ci.countX + i]++] = &c;
    }
    ci.isMeshesOnly =
        std::all_of(ci.members.begin(), ci.members.end(), [](const ColumnIndex::Member& member) {
            return member.collider->kind == ShapeKind::Mesh;
        });
    ci.isFieldsOnly = isFieldsOnly;
    if (isFieldsOnly) ListFieldSpots(size);
    ci.isRefused = false;
    ci.isBuilt = true;
    if (ci.fieldsOnlyMask) *ci.fieldsOnlyMask = ci.isFieldsOnly ? mask : 0;
    if (ci.meshesOnlyMask) *ci.meshesOnlyMask = ci.isMeshesOnly ? mask : 0;
}

void CollisionWorld::Impl::ListFieldSpots(double size) const {
    ColumnIndex& ci = columns;
    const size_t columns = ci.starts.size() - 1;
    if (ci.spotOf.capacity() < columns) ci.spotOf.reserve(2 * columns);
    ci.spotOf.assign(columns, 0u);
    // (Reserved in full: the seam parts point into it.)
    if (ci.spots.capacity() < ci.members.size() + 1) ci.spots.reserve(2 * (ci.members.size() + 1));
    ci.spots.clear();
    ci.spots.emplace_back();
    // A column's x in [x0 + i size, x0 + (i + 1) size), the first's from a column before (EntriesAt),
    // to within rounding far below the quarter column kept to spare.
    const double spare = 0.25 * size;
    auto span = [&](int32_t k, double origin, double& lo, double& hi) {
        lo = origin + (k == 0 ? -size : k * size) - spare;
        hi = origin + (k + 1) * size + spare;
        return (std::abs(lo) + std::abs(hi)) * 1e-12 < spare;
    };
    auto isWithin = [](double lo, double hi, double boundsLo, double boundsHi, double at, double inverse,
                       double last) {
        return lo >= boundsLo && hi <= boundsHi && (lo - at) * inverse >= 0.0 && (hi - at) * inverse < last;
    };
    for (const ColumnIndex::Member& member : ci.members) {
        const Collider& c = *member.collider;
        ColumnIndex::FieldSpot& spot = ci.spots.emplace_back();
        spot.collider = &c;
        spot.x = static_cast<double>(c.position.x);
        spot.y = static_cast<double>(c.position.y);
        spot.z = static_cast<double>(c.position.z);
        spot.inverseX = c.fieldInverseX;
        spot.inverseZ = c.fieldInverseZ;
        spot.boundsMinY = c.boundsMin.y;
        spot.boundsMaxY = c.boundsMax.y;
        spot.cells = reinterpret_cast<const double*>(c.fieldTable.data());
        spot.rowCells = static_cast<size_t>(c.countX - 1);
        const size_t at = static_cast<size_t>(reinterpret_cast<const char*>(&spot) -
                                              reinterpret_cast<const char*>(ci.spots.data()));
        if (!(spot.inverseX > 0.0 && spot.inverseZ > 0.0) || at > std::numeric_limits<uint16_t>::max())
            continue;
        // Within the cells: the solve's u (and v) from its origin's bounds, where it is at least 0 and
        // below the last corner, truncates to the cell its clamp would give, and passes its edge tests.
        // The solve's arithmetic keeps order (a rounded difference or a product with a positive number
        // never puts a larger number before a smaller one), so a whole span passes when its ends do.
        const double lastU = static_cast<double>(c.countX - 1), lastV = static_cast<double>(c.countZ - 1);
        const int32_t i0 = std::max(static_cast<int32_t>(ColumnIndex::ColumnOf(c.boundsMin.x, ci.x0, ci.inverse)), 0);
        const int32_t i1 = static_cast<int32_t>(ColumnIndex::ColumnOf(c.boundsMax.x, ci.x0, ci.inverse));
        const int32_t j0 = std::max(static_cast<int32_t>(ColumnIndex::ColumnOf(c.boundsMin.z, ci.z0, ci.inverse)), 0);
        const int32_t j1 = static_cast<int32_t>(ColumnIndex::ColumnOf(c.boundsMax.z, ci.z0, ci.inverse));
        for (int32_t j = j0; j <= j1; ++j) {
            double zLo, zHi;
            if (!span(j, ci.z0, zLo, zHi) ||
                !isWithin(zLo, zHi, c.boundsMin.z, c.boundsMax.z, spot.z, spot.inverseZ, lastV))
                continue;
            for (int32_t i = i0; i <= i1; ++i) {
                double xLo, xHi;
                if (!span(i, ci.x0, xLo, xHi) ||
                    !isWithin(xLo, xHi, c.boundsMin.x, c.boundsMax.x, spot.x, spot.inverseX, lastU))
                    continue;
                const size_t k = static_cast<size_t>(j) * ci.countX + i;
                if (ci.starts[k + 1] - ci.starts[k] == 1) ci.spotOf[k] = static_cast<uint16_t>(at);
            }
        }
    }

    // The columns of several entries: their parts where one field is met alone (SeamPart). Each entry's
    // part starts as the column's span and is cut, for each other entry whose bounds it overlaps, to the
    // largest piece of it beside those bounds; a part still within the entry's bounds and cells is kept.
    if (ci.seamStarts.capacity() < columns + 1) ci.seamStarts.reserve(2 * (columns + 1));
    ci.seamStarts.assign(columns + 1, 0u);
    ci.seamParts.clear();
    for (int32_t j = 0; j < ci.countZ; ++j) {
        double zLo, zHi;
        const bool isZKept = span(j, ci.z0, zLo, zHi);
        for (int32_t i = 0; i < ci.countX; ++i) {
            const size_t k = static_cast<size_t>(j) * ci.countX + i;
            ci.seamStarts[k] = static_cast<uint32_t>(ci.seamParts.size());
            double xLo, xHi;
            if (!isZKept || !span(i, ci.x0, xLo, xHi)) continue;
            const uint32_t first = ci.starts[k], last = ci.starts[k + 1];
            if (last - first < 2) continue;
            for (uint32_t a = first; a != last; ++a) {
                const Collider& c = *ci.entries[a];
                const auto found = std::find_if(ci.spots.begin(), ci.spots.end(),
                                                [&](const ColumnIndex::FieldSpot& spot) { return spot.collider == &c; });
                if (found == ci.spots.end() || !(found->inverseX > 0.0 && found->inverseZ > 0.0)) continue;
                ColumnIndex::SeamPart part{xLo, xHi, zLo, zHi, &*found};
                bool isEmpty = false;
                for (uint32_t b = first; b != last && !isEmpty; ++b) {
                    if (b == a) continue;
                    const Collider& o = *ci.entries[b];
                    if (part.xHi <= o.boundsMin.x || part.xLo >= o.boundsMax.x || part.zHi <= o.boundsMin.z ||
                        part.zLo >= o.boundsMax.z)
                        continue;
                    const double width = part.xHi - part.xLo, depth = part.zHi - part.zLo;
                    const double pieces[4] = {o.boundsMin.x > part.xLo ? (o.boundsMin.x - part.xLo) * depth : 0.0,
                                              o.boundsMax.x < part.xHi ? (part.xHi - o.boundsMax.x) * depth : 0.0,
                                              o.boundsMin.z > part.zLo ? (o.boundsMin.z - part.zLo) * width : 0.0,
                                              o.boundsMax.z < part.zHi ? (part.zHi - o.boundsMax.z) * width : 0.0};
                    const auto largest = std::max_element(pieces, pieces + 4) - pieces;
                    if (!(pieces[largest] > 0.0)) {
                        isEmpty = true;
                        break;
                    }
                    // The part then ends where the other's bounds begin: a ray strictly inside it is outside them.
                    switch (largest) {
                    case 0: part.xHi = o.boundsMin.x; break;
                    case 1: part.xLo = o.boundsMax.x; break;
                    case 2: part.zHi = o.boundsMin.z; break;
                    default: part.zLo = o.boundsMax.z; break;
                    }
                }
                if (isEmpty) continue;
                const double lastU = static_cast<double>(c.countX - 1), lastV = static_cast<double>(c.countZ - 1);
                if (isWithin(part.xLo, part.xHi, c.boundsMin.x, c.boundsMax.x, found->x, found->inverseX, lastU) &&
                    isWithin(part.zLo, part.zHi, c.boundsMin.z, c.boundsMax.z, found->z, found->inverseZ, lastV))
                    ci.seamParts.push_back(part);
            }
        }
    }
    ci.seamStarts[columns] = static_cast<uint32_t>(ci.seamParts.size());
}

} // namespace engine
