#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {
class Template;
}

namespace game {

class PoolManager;

// The reusable instances of one pool kind. Nothing is made ahead of demand: a spawn reuses the
// instance returned last, skipping any that were destroyed while free, and makes a new one only when
// none is left. A plain object owned by the pool root.
class TemplatePool {
public:
    // The spawn hook, run after the instance's own activation set-up.
    using InitializationFunction = std::function<void(TemplatePool& pool, engine::Object* clone)>;

    void Init(PoolManager* owner, int index, InitializationFunction hook, bool activeRecursively);
    // The instance, placed and active; null when the kind has no template, or when the instance's
    // own set-up did away with it (a full registry).
    engine::Object* Spawn(glm::vec3 position, glm::quat rotation);
    // False when the object is already free (or absent).
    bool Unspawn(engine::Object* object);
    std::shared_ptr<const engine::Template> GetTemplate() const;
    void SetActive(engine::Object* object, bool flag) const;

    // ---- Fields, in declared order ----
    // The free instances, the one returned last at the back.
    engine::ListVector<engine::Ref<engine::Object>> available;
    InitializationFunction initializationFunction;
    bool setActiveRecursively = true;
    PoolManager* pool = nullptr;
    int poolIndex = -1;

private:
    engine::Object* MakeInstance(glm::vec3 position, glm::quat rotation);
    bool hasLoggedMissingTemplate = false;
};

} // namespace game
