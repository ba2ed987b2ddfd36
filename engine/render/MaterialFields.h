#pragma once

#include <memory>

namespace engine {

class Component;
class FieldReader;
class Material;

// Materials in data files, for renderers and for game components that hold materials:
//   {"name": "Ground", "shader": "lit", "color": [0.3, 0.5, 0.2], "tintColor": [...],
//    "sliceAmount": 0, "texture": "Ground/Grass"}
// Every field is optional. A named material is shared: the first entry with a name makes it and every
// later entry with that name gets the same material, so a write to it reaches all its users. An entry
// without a name makes a material of its own.
void ReadFields(std::shared_ptr<Material>& material, FieldReader& f);

// The "enabled" field of the engine's render components.
void ReadRenderEnabled(Component& component, FieldReader& f);

} // namespace engine
