/*
 * Registers the two wave test components so that JSON templates can name them.
 */
#include "tests/game/core/WaveFixture.h"

#include "engine/resources/ComponentRegistry.h"

namespace test {

IRONHULL_REGISTER_COMPONENT(WaveTestUnit, [](WaveTestUnit& c, FieldReader& f) { f("label", c.label); });
IRONHULL_REGISTER_COMPONENT(WaveTestProbe);

} // namespace test
