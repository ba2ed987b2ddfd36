/*
 * Hands out instances of one kind and takes them back. Spawn takes a free instance or makes one
 * from the template, then runs the hook; Unspawn lists the object as free and switches it off. The
 * template is found through the owner's poolSorted, so Init must have given the pool its owner and
 * index first.
 */
#include "game/core/pools/TemplatePool.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "game/core/pools/PoolManager.h"

namespace game {

void TemplatePool::Init(PoolManager* owner, int index, InitializationFunction hook, bool activeRecursively) {
    pool = owner;
    poolIndex = index;
    available.clear();
    initializationFunction = std::move(hook);
    setActiveRecursively = activeRecursively;
}

engine::Object* TemplatePool::MakeInstance(glm::vec3 position, glm::quat rotation) {
    const std::shared_ptr<const engine::Template> source = GetTemplate();
    if (!source) {
        // Once per kind, or a wave of a kind without a template would write a line per unit.
        if (!hasLoggedMissingTemplate)
            engine::Log::Write("No template for pool " + std::string(PoolName(static_cast<Pool>(poolIndex))));
        hasLoggedMissingTemplate = true;
        return nullptr;
    }
    // Unparented: a ray hit finds a unit through its root object.
    return engine::Resources::Instantiate(*source, position, rotation);
}

engine::Object* TemplatePool::Spawn(glm::vec3 position, glm::quat rotation) {
    engine::Object* instance = nullptr;
    // Pops until a live instance turns up. With A and then a destroyed B on the list, B is dropped
    // and A is used; if B were alone, the list would end empty and a new instance be made.
    while (!available.empty() && !instance) {
        instance = available.back().Get();
        available.pop_back();
    }
    if (instance) {
        // Placed first, so that its activation set-up runs where it now stands.
        instance->GetNode().SetPositionAndRotation(position, rotation);
        SetActive(instance, true);
    } else {
        instance = MakeInstance(position, rotation);
    }
    if (!instance || instance->IsDestroyed()) return nullptr;
    if (initializationFunction) initializationFunction(*this, instance);
    // Tested again because the hook runs the object's own code, which may destroy it.
    return instance->IsDestroyed() ? nullptr : instance;
}

bool TemplatePool::Unspawn(engine::Object* object) {
    if (!object || object->IsDestroyed()) return false;
    // A second return must not list the object twice, or two later spawns would share it.
    for (const engine::Ref<engine::Object>& free : available)
        if (free.Get() == object) return false;
    // Listed before it is switched off, so an Unspawn called during the switch-off finds it here
    // and returns false.
    available.emplace_back(object);
    SetActive(object, false);
    return true;
}

std::shared_ptr<const engine::Template> TemplatePool::GetTemplate() const {
    if (!pool || poolIndex < 0 || poolIndex >= PoolManager::kCount) return nullptr;
    PoolTemplate* record = pool->poolSorted[static_cast<size_t>(poolIndex)];
    return record ? record->dynamicObject.GetObject() : nullptr;
}

void TemplatePool::SetActive(engine::Object* object, bool flag) const {
    if (!object) return;
    if (setActiveRecursively)
        object->SetActiveRecursive(flag);
    else
        object->SetActive(flag);
}

} // namespace game
