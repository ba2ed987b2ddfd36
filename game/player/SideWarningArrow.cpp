#include "game/player/SideWarningArrow.h"

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/units/Entity.h"
#include "game/core/util/Drawn.h"
#include "game/player/TIManager.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(SideWarningArrow,
                            [](SideWarningArrow& c, FieldReader& f) { f("image", c.image); });

void SideWarningArrow::Init(Entity* tracked, engine::Object* arrowObject, engine::Node* arrowNode) {
    entity = tracked;
    go = arrowObject;
    t = arrowNode;
    Set(false);
}

void SideWarningArrow::Set(bool shown) {
    flag = shown;
    if (engine::Image* arrow = image.Get()) arrow->SetEnabled(shown);
}

void SideWarningArrow::Process() {
    // Which way the arrow points is only seen, and it is turned afresh from no turn every time.
    if (!IsDrawn()) return;
    engine::Node* node = t.Get();
    if (!node) return;
    node->SetLocalRotation(engine::math::Identity());
    node->RotateAround(node->Position(), node->Forward(), static_cast<float>(AngleFromUser()));
}

int SideWarningArrow::AngleFromUser() const {
    const Entity* unit = entity.Get();
    if (!unit) return 0;
    return 180 - TIManager::CameraTurnTo(*unit);
}

void SideWarningArrow::Destroy() {
    // Back to the pool it came from, to be taken for the next unit: destroyed, every arrow shown would
    // leave the pool one short and make the next one anew. Without its unit, the arrow counts for
    // nothing while it waits, as a gone one would.
    engine::Object* object = go.Get();
    entity.Reset();
    Set(false);
    PoolManager* pools = Manager::pool.Get();
    if (!object || !pools || !pools->Get(Pool::SideWarningArrow).Unspawn(object)) engine::World::Destroy(object);
}

} // namespace game
