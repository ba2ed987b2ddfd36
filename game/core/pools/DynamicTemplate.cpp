/*
 * Loads a template by its resource path on first request and keeps it for later ones.
 */
#include "game/core/pools/DynamicTemplate.h"

#include "engine/resources/FieldReader.h"
#include "engine/resources/Resources.h"

namespace game {

std::shared_ptr<const engine::Template> DynamicTemplate::GetObject() {
    if (go) return go;
    if (name.empty()) return nullptr;
    go = engine::Resources::LoadTemplate(name);
    return go;
}

void DynamicTemplate::LoadAhead() const {
    // The result is not stored, since this method is const; only the cache gains.
    if (!go && engine::Resources::Exists(name)) engine::Resources::LoadTemplate(name);
}

void ReadFields(DynamicTemplate& record, engine::FieldReader& f) {
    f("name", record.name);
}

} // namespace game
