#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/resources/ComponentRegistry.h"

// The collider fields templates may set. They are read here, above physics, so that the collision
// module knows nothing of data files.

namespace engine {

namespace {
template <class C>
void ReadColliderFields(C& c, FieldReader& f) {
    bool isEnabled = c.Enabled();
    f("enabled", isEnabled)("center", c.center);
    c.SetEnabled(isEnabled);
}
} // namespace

IRONHULL_REGISTER_COMPONENT(BoxCollider, [](BoxCollider& c, FieldReader& f) {
    ReadColliderFields(c, f);
    f("size", c.size);
});
IRONHULL_REGISTER_COMPONENT(SphereCollider, [](SphereCollider& c, FieldReader& f) {
    ReadColliderFields(c, f);
    f("radius", c.radius);
});
IRONHULL_REGISTER_COMPONENT(CapsuleCollider, [](CapsuleCollider& c, FieldReader& f) {
    ReadColliderFields(c, f);
    f("radius", c.radius)("height", c.height)("direction", c.direction);
});

} // namespace engine
