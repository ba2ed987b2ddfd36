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

// Where a component entry's reader found each field it asked for (or found none), noted as the entry
// is checked at load: every build after it takes each field from here, in the order the reader asks,
// rather than searching the entry's keys again. A field asked for out of that order (a reader whose
// questions depend on more than its data) is searched for as before. The notes point into the entry's
// own data, so a copy or a move of the entry starts without them.
struct FieldLookups {
    struct Lookup {
        // The JSON object searched and the name asked for.
        const nlohmann::json* object = nullptr;
        std::string field;
        // What was found, or null; the data's own key for it.
        const nlohmann::json* value = nullptr;
        std::string_view key;
    };
    std::vector<Lookup> items;
    // The notes cover one whole read without an error.
    bool isKept = false;

    FieldLookups() = default;
    FieldLookups(const FieldLookups&) {}
    FieldLookups(FieldLookups&&) noexcept {}
    FieldLookups& operator=(const FieldLookups&) {
        Forget();
        return *this;
    }
    FieldLookups& operator=(FieldLookups&&) noexcept {
        Forget();
        return *this;
    }
    void Forget() {
        items.clear();
        isKept = false;
    }
};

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
        mutable FieldLookups lookups;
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
