#include "game/core/scene/NameAppendIndex.h"

#include <string>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(NameAppendIndex);

void NameAppendIndex::OnStart() {
    engine::Object& self = GetObject();
    const std::string name = self.Name();
    // The count includes the object itself, and a sibling numbered earlier still contains the name.
    int count = 0;
    if (const engine::Node* parent = self.GetNode().Parent()) {
        for (const engine::Node* sibling : parent->Children())
            if (sibling->GetObject().Name().find(name) != std::string::npos) ++count;
    } else {
        // At the top of the scene the other top-level objects are its siblings.
        for (const engine::Object* root : engine::World::Roots())
            if (root->Name().find(name) != std::string::npos) ++count;
    }
    self.SetName(name + " " + std::to_string(count));
    engine::World::Destroy(this);
}

} // namespace game
