#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace engine {

struct ComponentClass;
class Template;

// One object of a template or scene file, checked and ready to be built any number of times.
struct ObjectData {
    struct ComponentEntry {
        const ComponentClass* cls = nullptr;
        // "components[1] (Tank)".
        std::string label;
        nlohmann::json fields;
        // An instance was built from this entry without an error: the builds after it read the fields
        // without looking again for ones no reader asks for.
        mutable bool isChecked = false;
    };

    std::string name;
    // "Tank/Body" (or "objects[2] Manager/Panel" in a scene), for error lines.
    std::string label;
    std::string tag = "Untagged";
    int layer = 0;
    bool isActive = true;
    glm::vec3 position{0.f};
    glm::vec3 eulerDegrees{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    glm::vec3 scale{1.f};
    std::vector<ComponentEntry> components;
    std::vector<ObjectData> children;
    // Set on the root of a nested instance: a copy of that template's tree, placed inside another
    // template. Paths written in the nested template start from here.
    std::shared_ptr<const Template> instanceOf;

    // "." is this object; "A/B" goes down by child names, first match of each.
    const ObjectData* Find(std::string_view path) const;
    // A reference path as written in `scope`: "/A/B" starts from `root` instead.
    static const ObjectData* Resolve(const ObjectData& root, const ObjectData* scope, std::string_view path);
};

} // namespace engine
