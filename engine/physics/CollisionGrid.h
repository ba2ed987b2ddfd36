#pragma once

// The hashed grid the exact queries walk: per level, which layers it holds and how far its members
// reach. The cells themselves live in the collision world's bucket table (CollisionGrid.cpp).

#include "engine/physics/CollisionShape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

namespace engine::collision {

// Which layers hittable colliders are on, so that a query whose mask sees none of them skips the lot.
struct LayerCount {
    std::array<int, 32> perLayer{};
    uint32_t layers = 0;

    void Count(uint32_t group, int delta) {
        if (group == 0) return;
        const int layer = std::countr_zero(group);
        perLayer[layer] += delta;
        layers = perLayer[layer] > 0 ? layers | group : layers & ~group;
    }
};

// One level of the grid. Its reach and bounds only grow while it holds colliders: they are what a query
// must search around, and being generous there costs a few empty cells at most.
struct GridLevel {
    double cellSize = 0.0;
    double inverseCell = 0.0;
    int count = 0;
    // Every member, for queries that do not care in which order they meet them.
    Collider* members = nullptr;
    LayerCount layers;
    // How far, in x or z, the bounds of a member reach out of its own cell at most, per layer: a query
    // searches only as far as the layers it sees need.
    std::array<double, 32> reach{};
    glm::dvec3 lo{0.0}, hi{0.0};

    // The margin a query of `marginMask` searches cells with (MarginFor), kept while the reach and the
    // layers stay as they are; a mask of 0 keeps none.
    mutable uint32_t marginMask = 0;
    mutable double margin = 0.0;
    // What a short ray's cells are found with (the walk's NearbyShortRayCells), made with the margin, each
    // twice over for x and z side by side: the margin, twice the margin, three cells and one over the cell.
    alignas(16) mutable double marginXZ[2] = {0.0, 0.0};
    alignas(16) mutable double twiceMarginXZ[2] = {0.0, 0.0};
    alignas(16) mutable double threeCellsXZ[2] = {0.0, 0.0};
    alignas(16) mutable double inverseCellXZ[2] = {0.0, 0.0};

    [[gnu::always_inline]] void Grow(const Collider& c, double memberReach) {
        if (count == 0) {
            reach.fill(0.0);
            marginMask = 0;
            lo = c.boundsMin;
            hi = c.boundsMax;
        } else {
            lo = glm::min(lo, c.boundsMin);
            hi = glm::max(hi, c.boundsMax);
        }
        // std::max's own choice: the new reach only when it is larger.
        if (reach[c.layer] < memberReach) {
            reach[c.layer] = memberReach;
            marginMask = 0;
        }
    }

    // A member of `group` comes or goes.
    void CountLayer(uint32_t group, int delta) {
        layers.Count(group, delta);
        marginMask = 0;
    }

    double ReachFor(uint32_t mask) const {
        double most = 0.0;
        for (uint32_t bits = mask & layers.layers; bits != 0; bits &= bits - 1)
            most = std::max(most, reach[std::countr_zero(bits)]);
        return most;
    }

    // How far around the cells a query of `mask` (not 0) must search: the reach, and a sliver for rounding.
    double MarginFor(uint32_t mask) const {
        if (mask != marginMask) {
            margin = ReachFor(mask) + 1e-9 * cellSize;
            marginMask = mask;
            const double twice = 2.0 * margin, threeCells = 3.0 * cellSize;
            marginXZ[0] = marginXZ[1] = margin;
            twiceMarginXZ[0] = twiceMarginXZ[1] = twice;
            threeCellsXZ[0] = threeCellsXZ[1] = threeCells;
            inverseCellXZ[0] = inverseCellXZ[1] = inverseCell;
        }
        return margin;
    }

    // Whether a vertical ray searches this level in the cells around its point (three or fewer across)
    // rather than by the slanted walk.
    bool IsSearchedAroundAPoint(double margin) const { return 2.0 * margin <= 3.0 * cellSize; }
};

// The colliders of one mask (the ground) listed by where they stand in x and z, for the vertical
// closest-hit rays of that mask. The grid's straight walk meets colliders in one order whatever the
// ray's point: levels upwards, cells by z then x, a cell's bucket list, then the oversize list; the point
// only chooses which cells are walked, a collider whose bounds do not hold the point fails the bounds
// test without touching the query, and one whose bounds hold it is always in a walked cell. So testing,
// in that same order, the colliders whose bounds overlap the point's column gives the same answer, ties
// included. Any change to a collider on the mask's layers, or a rehash, drops the lists; they are made
// again on the second ray of a mask since then, so that a mask whose colliders move between its rays
// never pays for them.
struct ColumnIndex {
    // The mask listed, or the one about to be (see `isBuilt`); 0 for none.
    uint32_t mask = 0;
    // Rays of that mask since the last change.
    int asked = 0;
    bool isBuilt = false;
    // The mask's walk would go another way (a level walked as a slanted ray is, which may test its members
    // in table order), or the lists would be too large: none until the next change.
    bool isRefused = false;
    // Every listed collider is an unturned height field (the lists are dropped on any change to one), or
    // every one is a mesh.
    bool isFieldsOnly = false;
    bool isMeshesOnly = false;
    // Where the world's inline entry reads the mask whose lists hold fields alone, and the one whose lists
    // hold meshes alone (0 for none).
    uint32_t* fieldsOnlyMask = nullptr;
    uint32_t* meshesOnlyMask = nullptr;
    // Column (i, j) holds x in [x0 + i / inverse, ...) and z likewise, as ColumnOf rounds them.
    double x0 = 0.0, z0 = 0.0, inverse = 0.0;
    int32_t countX = 0, countZ = 0;
    // Column k lists entries[starts[k]] up to entries[starts[k + 1]], in the walk's order.
    std::vector<uint32_t> starts;
    std::vector<const Collider*> entries;

    // Where the walk meets a collider, for putting them in its order.
    struct Member {
        int level = 0;
        int32_t z = 0, x = 0;
        uint32_t rank = 0;
        const Collider* collider = nullptr;
    };
    std::vector<Member> members;
    std::vector<uint32_t> fill;

    // For lists of unturned height fields alone: what a straight ray reads of the one field a column
    // lists, where the whole column, a quarter column to spare on every side, lies within that field's
    // bounds in x and z and within its cells. A ray there meets that field alone, and its bounds' x and z
    // tests and the solve's edge tests and clamps cannot fail, so they are left out. Copied when the lists
    // are made (any change to the field drops them).
    struct FieldSpot {
        const Collider* collider = nullptr;
        // The field's position, its cells' inverse sizes and its bounds in y, as the solve reads them.
        double x = 0.0, y = 0.0, z = 0.0;
        double inverseX = 0.0, inverseZ = 0.0;
        double boundsMinY = 0.0, boundsMaxY = 0.0;
        const double* cells = nullptr;
        size_t rowCells = 0;
    };
    // One a listed field, after one that is no field's, and by column its spot, as its place in bytes in
    // `spots`, or 0 (the column's entries answer its rays); made only for fields-only lists, and read only
    // while they are the lists. Two bytes a column keep the table of a ground's columns small enough to
    // stay near at hand between its rays; a spot past them is no column's (its columns' entries answer).
    std::vector<FieldSpot> spots;
    std::vector<uint16_t> spotOf;
    [[gnu::always_inline]] const FieldSpot* SpotAt(uint16_t at) const {
        return reinterpret_cast<const FieldSpot*>(reinterpret_cast<const char*>(spots.data()) + at);
    }
    // A column of several entries, on a seam of tiles, may still have parts where a ray meets one field
    // alone: open boxes in x and z that lie within that field's bounds and cells, as a spot's column does,
    // and outside every other entry's bounds in x or in z, so that each of those fails its bounds test.
    // A ray strictly inside such a part takes the field's spot. By column, the range of its parts in
    // `seamParts` (seamStarts[column] to seamStarts[column + 1]); made with the spots.
    struct SeamPart {
        double xLo = 0.0, xHi = 0.0, zLo = 0.0, zHi = 0.0;
        const FieldSpot* spot = nullptr;
    };
    std::vector<SeamPart> seamParts;
    std::vector<uint32_t> seamStarts;

    // The entries listed for the column that holds (x, z), in the walk's order; false for a point the
    // columns do not hold. A point up to a column before the first falls in the first too: it lies outside
    // every listed collider's bounds, so it meets none of them, as in the walk.
    [[gnu::always_inline]] bool EntriesAt(double x, double z, const Collider* const*& first,
                                          const Collider* const*& last) const {
        size_t column;
        if (!ColumnAt(x, z, column)) return false;
        EntriesOf(column, first, last);
        return true;
    }
    // The column that holds (x, z), as EntriesAt finds it.
    [[gnu::always_inline]] bool ColumnAt(double x, double z, size_t& column) const {
        const auto i = static_cast<uint64_t>(Truncated(ColumnOf(x, x0, inverse)));
        const auto k = static_cast<uint64_t>(Truncated(ColumnOf(z, z0, inverse)));
        if (i >= static_cast<uint64_t>(countX) || k >= static_cast<uint64_t>(countZ)) return false;
        column = k * static_cast<size_t>(countX) + i;
        return true;
    }
    [[gnu::always_inline]] void EntriesOf(size_t column, const Collider* const*& first,
                                          const Collider* const*& last) const {
        first = entries.data() + starts[column];
        last = entries.data() + starts[column + 1];
    }
    bool IsFieldsOnly(uint32_t queryMask) const { return mask == queryMask && isBuilt && isFieldsOnly; }
    bool IsMeshesOnly(uint32_t queryMask) const { return mask == queryMask && isBuilt && isMeshesOnly; }

    // Any member of the mask whose bounds, cell or place in a list may have changed.
    void Touch(uint32_t group) {
        if ((group & mask) != 0) Drop();
    }
    void Drop() {
        mask = 0;
        asked = 0;
        isBuilt = false;
        isFieldsOnly = false;
        isMeshesOnly = false;
        if (fieldsOnlyMask) *fieldsOnlyMask = 0;
        if (meshesOnlyMask) *meshesOnlyMask = 0;
        isRefused = false;
    }

    // The column of a coordinate at or past the lowest (in rounding, a coordinate never comes before a
    // smaller one, which is what makes the lists hold every point of a collider's bounds).
    static double ColumnOf(double v, double origin, double inverse) { return (v - origin) * inverse; }
    // Towards zero, as a cast does; out of range or not a number, the lowest int64.
    static int64_t Truncated(double v) {
#if defined(__SSE2__) && defined(__x86_64__)
        return _mm_cvttsd_si64(_mm_set_sd(v));
#else
        return v > -9.2e18 && v < 9.2e18 ? static_cast<int64_t>(v) : std::numeric_limits<int64_t>::min();
#endif
    }
};

} // namespace engine::collision
