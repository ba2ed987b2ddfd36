/*
 * Makes the probe usable from bindings and template data: its methods are registered under the
 * names that handlers refer to, and its label becomes a readable field.
 */
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace uitest {

void UiProbe::Delay(float seconds) {
    char buffer[32];
    // %g drops trailing zeros, so 2 is logged as "Delay(2)" and 7.5 as "Delay(7.5)", as the tests
    // expect.
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(seconds));
    Note(std::string("Delay(") + buffer + ")");
}

namespace {
using engine::UiHandlers;
// The initialiser registers the handlers during static initialisation, before any test binds one.
// The && chain stops at the first registration that returns false.
[[maybe_unused]] const bool kHandlers = UiHandlers::Register("UiProbe.Hit", &UiProbe::Hit) &&
                                        UiHandlers::Register("UiProbe.Halt", &UiProbe::Halt) &&
                                        UiHandlers::Register("UiProbe.Delay", &UiProbe::Delay) &&
                                        UiHandlers::Register("UiProbe.Level", &UiProbe::Level) &&
                                        UiHandlers::Register("UiProbe.Name", &UiProbe::Name) &&
                                        UiHandlers::Register("UiProbe.HideSelf", &UiProbe::HideSelf);
} // namespace

IRONHULL_REGISTER_COMPONENT(UiProbe, [](UiProbe& c, engine::FieldReader& f) { f("label", c.label); });

} // namespace uitest
