#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldContext.h"
#include "engine/resources/FieldReader.h"
#include "tools/allocations/AllocationCounter.h"

namespace {

struct Leg {
    int count = 0;
    float delay = 0.f;
};
void ReadFields(Leg& leg, engine::FieldReader& f) { f("count", leg.count)("delayBeforeLeaving", leg.delay); }

struct Route : engine::Component {
    float speed = 0.f;
    std::string convoy;
    std::vector<float> marks;
    std::vector<Leg> legs;
    // Read into kept entries: the names of the convoy's stops, longer than a string's own buffer.
    engine::KeptStrings stops;
};

engine::ComponentClass RouteClass() {
    engine::ComponentClass cls;
    cls.name = "Route";
    cls.readFields = [](engine::Component& c, engine::FieldReader& f) {
        auto& route = static_cast<Route&>(c);
        f("speed", route.speed)("convoyDesignation", route.convoy)("marks", route.marks)("legs", route.legs)("stops", route.stops);
    };
    return cls;
}

std::string Read(const engine::ComponentClass& cls, Route& route, const nlohmann::json& fields,
                 bool isChecked = false) {
    static const std::string object = "Convoy", component = "components[0] (Route)";
    engine::PendingReferenceList references;
    return engine::ReadComponentFields(cls, route, fields, object, component, false, references, isChecked);
}

// Every instance built reads its components' fields again; the reader's lists are kept from one read
// to the next, and nothing of one read shows in the next. Two of the field names are longer than a
// string's own buffer: the names the reader notes down must not cost an allocation each.
TEST(FieldContextReuseTest, ReadingTheSameFieldsAgainAllocatesNothingAndCarriesNothingOver) {
    const engine::ComponentClass cls = RouteClass();
    const nlohmann::json good = nlohmann::json::parse(R"({"type": "Route", "speed": 4.5, "convoyDesignation": "a name too long to fit in the string itself", "marks": [1, 2, 3],
        "stops": ["the northern supply depot", "the river crossing at dawn"], "legs": [{"count": 2, "delayBeforeLeaving": 0.5}, {"count": 7}]})");
    const nlohmann::json stray = nlohmann::json::parse(R"({"type": "Route", "legs": [{"count": 1, "pause": 2}]})");

    Route warm;
    ASSERT_EQ(Read(cls, warm, good), "");
    // Values are read into existing capacity, as an instance's fields are.
    const long before = allocations::Count();
    for (int i = 0; i < 10; ++i) {
        Route& route = warm;
        ASSERT_EQ(Read(cls, route, good), "");
        EXPECT_EQ(route.speed, 4.5f);
        EXPECT_EQ(route.convoy, "a name too long to fit in the string itself");
        ASSERT_EQ(route.legs.size(), 2u);
        EXPECT_EQ(route.legs[1].count, 7);
        ASSERT_EQ(route.stops.size(), 2u);
        EXPECT_EQ(route.stops[1], "the river crossing at dawn");
    }
    EXPECT_EQ(allocations::Count() - before, 0);

    // A stray key in a record is still found after reuse, named where it is, and the read after it
    // starts clean.
    Route strayRoute;
    EXPECT_EQ(Read(cls, strayRoute, stray), "Convoy: components[0] (Route).legs[0].pause: unknown field");
    Route clean;
    EXPECT_EQ(Read(cls, clean, good), "");
    EXPECT_EQ(clean.marks, (std::vector<float>{1.f, 2.f, 3.f}));

    // A shorter list read into the same kept entries leaves none of the longer one behind; a name that
    // is not a string is an error where it stands.
    const nlohmann::json fewer = nlohmann::json::parse(R"({"type": "Route", "stops": ["the harbour"]})");
    ASSERT_EQ(Read(cls, clean, fewer), "");
    ASSERT_EQ(clean.stops.size(), 1u);
    EXPECT_EQ(clean.stops[0], "the harbour");
    const nlohmann::json bad = nlohmann::json::parse(R"({"type": "Route", "stops": ["the harbour", 4]})");
    EXPECT_EQ(Read(cls, clean, bad), "Convoy: components[0] (Route).stops[1]: expected a string");
}

// An entry a build has read once without an error is read again without the note of which fields were
// asked for: it reads every value a full read does, and the full read after it, of data with a stray
// field at the top or in a record, still finds that field.
TEST(FieldContextReuseTest, ACheckedEntryReadsAllAFullReadDoesAndTheNextFullReadStillFindsStrayFields) {
    const engine::ComponentClass cls = RouteClass();
    const nlohmann::json good = nlohmann::json::parse(R"({"type": "Route", "speed": 4.5, "convoyDesignation": "east", "marks": [1, 2],
        "stops": ["depot"], "legs": [{"count": 2, "delayBeforeLeaving": 0.5}, {"count": 7}]})");
    Route full;
    ASSERT_EQ(Read(cls, full, good), "");
    for (const char* stray : {R"({"type": "Route", "legs": [{"count": 1, "pause": 2}]})", R"({"type": "Route", "pause": 2})"}) {
        SCOPED_TRACE(stray);
        Route checked;
        ASSERT_EQ(Read(cls, checked, good, true), "");
        EXPECT_EQ(checked.speed, full.speed);
        EXPECT_EQ(checked.convoy, full.convoy);
        EXPECT_EQ(checked.marks, full.marks);
        ASSERT_EQ(checked.stops.size(), 1u);
        EXPECT_EQ(checked.stops[0], "depot");
        ASSERT_EQ(checked.legs.size(), 2u);
        EXPECT_EQ(checked.legs[0].delay, 0.5f);
        EXPECT_EQ(checked.legs[1].count, 7);
        Route next;
        EXPECT_NE(Read(cls, next, nlohmann::json::parse(stray)).find("pause: unknown field"), std::string::npos);
    }
}

} // namespace
