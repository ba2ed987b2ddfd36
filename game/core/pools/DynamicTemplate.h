#pragma once

#include <memory>
#include <string>

namespace engine {
class FieldReader;
class Template;
} // namespace engine

namespace game {

// A template named by its resource path and loaded on first use. The path is only a text in the data,
// so a template that does not exist yet is found missing when it is first asked for, not at load.
struct DynamicTemplate {
    // The resource path.
    std::string name;
    // The loaded template, once asked for.
    std::shared_ptr<const engine::Template> go;

    // Null when there is no such template (the resources log it once).
    std::shared_ptr<const engine::Template> GetObject();
    // Reads the template into the resources' cache when its file is there, so that the first
    // GetObject in play parses nothing. One that is missing is still found missing when first asked
    // for, and the template itself is still taken at that first call.
    void LoadAhead() const;
};

// Data form: { "name": "Pool/Pawn" }.
void ReadFields(DynamicTemplate& record, engine::FieldReader& f);

} // namespace game
