/*
 * Binds the test components to the names and keys that templates and scenes use for them. A
 * registration pairs a type with a function that passes JSON keys and the matching members to a
 * field reader. Two UI handler names are registered beside them during static initialization, so
 * data that names them finds a handler.
 */
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "tests/engine/resources/ResourceTestSupport.h"

// Test-only classes, registered the way a game component's .cpp does it.
namespace restest {

IRONHULL_REGISTER_COMPONENT(ResProbe, [](ResProbe& c, FieldReader& f) { f("label", c.label); });
IRONHULL_REGISTER_COMPONENT(ResTurret, [](ResTurret& c, FieldReader& f) { f("calibre", c.calibre); });
IRONHULL_REGISTER_COMPONENT(ResTank, [](ResTank& c, FieldReader& f) {
    f("flag", c.flag)("count", c.count)("small", c.small)("speed", c.speed)("range", c.range);
    f("callSign", c.callSign);
    // The table maps a word in data to its value, so "Attack" gives ResMode::Attack. The field
    // rawMode has no table and takes the number itself, as in "rawMode": 1.
    f("mode", c.mode, {{"Idle", ResMode::Idle}, {"Patrol", ResMode::Patrol}, {"Attack", ResMode::Attack}});
    f("rawMode", c.rawMode);
    f("size", c.size)("offset", c.offset)("plane", c.plane)("turn", c.turn);
    // Colours go through their own call because a glm::vec4 such as plane is also read as four
    // plain numbers; this form takes text such as "#FF8000" too.
    f.Color("tint", c.tint);
    f("speeds", c.speeds)("names", c.names)("points", c.points)("flags", c.flags);
    f.Color("palette", c.palette);
    f("modes", c.modes, {{"Idle", ResMode::Idle}, {"Patrol", ResMode::Patrol}, {"Attack", ResMode::Attack}});
    f("body", c.body)("muzzle", c.muzzle)("turret", c.turret)("anyOnBody", c.anyOnBody)("self", c.self);
    f("turrets", c.turrets)("waves", c.waves);
    f("shell", c.shell);
    f("onFire", c.onFire)("onReload", c.onReload);
});
IRONHULL_REGISTER_COMPONENT(ResSpawner, [](ResSpawner& c, FieldReader& f) { f("spawn", c.spawn); });
IRONHULL_REGISTER_COMPONENT(ResListener);

// The methods the test templates' handlers name; only that they exist matters here.
[[maybe_unused]] const bool kHandlersRegistered =
    engine::UiHandlers::Register("ResTurret.Fire", [](engine::Component&, const engine::HandlerBinding::Argument&) {},
                                 engine::HandlerArgKind::Int) &&
    engine::UiHandlers::Register("ResTank.Reload", [](engine::Component&, const engine::HandlerBinding::Argument&) {});

} // namespace restest
