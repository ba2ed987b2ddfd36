#pragma once

#include <string_view>

#include "engine/resources/FieldReader.h"
#include "game/core/util/DataRange.h"

namespace game {

// The fields every group of a wave shares, wherever it is written: a burrow group (Burrowee), an
// instant group (InstantSpawnee) and a group of the level table. The kind ("pool") is read by each
// owner, since each takes its own set of kinds.
//
//   "count": 4, "isGroup": true, "groupNum": 1, "rangeFromUser": 60, "spacing": 12, "interval": [0.5, 1]
//
// Counts, numbers, ranges and spacings below 0 are refused; the interval is a DataRange.
struct GroupFields {
    // A whole number of at least 0, kept as it is when the data leaves it out.
    static void ReadCount(engine::FieldReader& f, std::string_view field, int& value);

    template <class G> static void Read(engine::FieldReader& f, G& g) {
        ReadCount(f, "count", g.count);
        f("isGroup", g.isGroup);
        ReadCount(f, "groupNum", g.groupNum);
        ReadCount(f, "rangeFromUser", g.rangeFromUser);
        ReadCount(f, "spacing", g.spacing);
        DataRange::Read(f, "interval", g.interval);
    }
};

} // namespace game
