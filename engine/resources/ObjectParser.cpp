#include "engine/resources/ObjectParser.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldContext.h"

namespace engine {

using nlohmann::json;

namespace {
bool ReadVec3(const json& v, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i) {
        if (!v[i].is_number()) return false;
        double d = v[i].get<double>();
        if (std::fabs(d) > FLT_MAX) return false;
        out[static_cast<glm::length_t>(i)] = static_cast<float>(d);
    }
    return true;
}

// Paths inside templates are made of names, so a name cannot hold the path's own separators.
bool IsValidName(const json& v) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    return !s.empty() && s.find('/') == std::string::npos && s.find('#') == std::string::npos;
}
} // namespace

bool ObjectParser::Fail(const std::string& where, const std::string& message) {
    if (error.empty()) error = where + ": " + message;
    return false;
}

std::unique_ptr<ObjectData> ObjectParser::Parse(const json& j, const std::string& labelPrefix,
                                                const std::string& defaultName) {
    error.clear();
    auto root = std::make_unique<ObjectData>();
    std::string name = defaultName;
    if (j.is_object())
        if (auto n = j.find("name"); n != j.end() && IsValidName(*n)) name = n->get<std::string>();
    std::string label = labelPrefix + name;
    while (!label.empty() && label.back() == ' ')
        label.pop_back();
    if (label.empty()) label = "root";
    try {
        if (!ParseObject(j, label, defaultName, *root)) return nullptr;
        if (!CheckComponents(*root)) return nullptr;
    } catch (const std::exception& e) {
        // Every read above checks its type first; this is the net for what slipped through.
        Fail(label, std::string("bad data (") + e.what() + ")");
        return nullptr;
    }
    return root;
}

bool ObjectParser::ParseObject(const json& j, const std::string& label, const std::string& defaultName,
                               ObjectData& out) {
    if (!j.is_object()) return Fail(label, "expected an object");

    // The name first, so that every later message can use it.
    const std::string& where = label;
    if (auto it = j.find("name"); it != j.end()) {
        if (!IsValidName(*it)) return Fail(label, "name: expected a non-empty name without '/' or '#'");
        out.name = it->get<std::string>();
    } else if (!defaultName.empty()) {
        out.name = defaultName;
    } else {
        return Fail(label, "name: missing");
    }
    out.label = where;

    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "name") continue;
        if (key == "tag") {
            if (!v.is_string() || v.get_ref<const std::string&>().empty())
                return Fail(where, "tag: expected a non-empty string");
            out.tag = v.get<std::string>();
        } else if (key == "layer") {
            if (v.is_string()) {
                int layer = Layers::NameToLayer(v.get_ref<const std::string&>());
                if (layer < 0) return Fail(where, "layer: unknown layer \"" + v.get<std::string>() + "\"");
                out.layer = layer;
            } else if (v.is_number_integer() && v.get<long long>() >= 0 &&
                       v.get<long long>() < Layers::kCount) {
                out.layer = v.get<int>();
            } else {
                return Fail(where, "layer: expected a layer name or a number from 0 to 31");
            }
        } else if (key == "active") {
            if (!v.is_boolean()) return Fail(where, "active: expected true or false");
            out.isActive = v.get<bool>();
        } else if (key == "position") {
            if (!ReadVec3(v, out.position)) return Fail(where, "position: expected an array of 3 numbers");
        } else if (key == "rotation") {
            if (!ReadVec3(v, out.eulerDegrees))
                return Fail(where, "rotation: expected Euler angles in degrees [x, y, z]");
            out.rotation = math::Euler(out.eulerDegrees);
        } else if (key == "scale") {
            if (!ReadVec3(v, out.scale)) return Fail(where, "scale: expected an array of 3 numbers");
        } else if (key == "components") {
            if (!v.is_array()) return Fail(where, "components: expected an array");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = "components[" + std::to_string(i) + "]";
                const json& c = v[i];
                auto type = c.is_object() ? c.find("type") : c.end();
                if (!c.is_object() || type == c.end() || !type->is_string())
                    return Fail(where, at + ": expected an object with a \"type\"");
                const ComponentClass* cls = ComponentRegistry::Find(type->get_ref<const std::string&>());
                if (!cls)
                    return Fail(where, at + ": unknown component class \"" + type->get<std::string>() + "\"");
                out.components.push_back({cls, at + " (" + cls->name + ")", c});
            }
        } else if (key == "children") {
            if (!v.is_array()) return Fail(where, "children: expected an array");
            out.children.resize(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                const json& c = v[i];
                std::string childLabel = where + "/children[" + std::to_string(i) + "]";
                if (c.is_object())
                    if (auto n = c.find("name"); n != c.end() && IsValidName(*n))
                        childLabel = where + "/" + n->get<std::string>();
                if (!ParseObject(c, childLabel, std::string(), out.children[i])) return false;
            }
        } else {
            return Fail(where, key + ": unknown field");
        }
    }
    return true;
}

bool ObjectParser::CheckComponents(const ObjectData& root) {
    // Throwaway components, one per entry, so that references can be checked against real classes.
    std::unordered_map<const ObjectData*, std::vector<std::unique_ptr<Component>>> made;
    std::vector<PendingReference> references;

    std::vector<const ObjectData*> stack{&root};
    while (!stack.empty()) {
        const ObjectData* o = stack.back();
        stack.pop_back();
        for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
            stack.push_back(&*it);
        auto& list = made[o];
        for (const ObjectData::ComponentEntry& entry : o->components) {
            std::unique_ptr<Component> c = entry.cls->create();
            FieldReader::Context context;
            context.fields = &entry.fields;
            context.objectLabel = o->label;
            context.componentLabel = entry.label;
            context.isValidating = true;
            FieldReader reader(context);
            try {
                if (entry.cls->readFields) entry.cls->readFields(*c, reader);
            } catch (const std::exception& e) {
                context.Fail(std::string("bad value (") + e.what() + ")");
            }
            if (!context.error.empty()) {
                error = context.error;
                return false;
            }
            if (std::vector<std::string> unread = context.UnreadFields(); !unread.empty())
                return Fail(o->label, entry.label + "." + unread.front() + ": unknown field");
            for (PendingReference& r : context.references)
                references.push_back(std::move(r));
            list.push_back(std::move(c));
        }
    }

    for (const PendingReference& r : references) {
        const ObjectData* target = root.Find(r.objectPath);
        if (!target) {
            error = r.where + ": no object \"" + r.objectPath + "\" in the template";
            return false;
        }
        if (r.kind != FieldReader::ReferenceKind::Component && r.kind != FieldReader::ReferenceKind::Handler)
            continue;
        std::vector<Component*> candidates;
        for (auto& c : made[target])
            candidates.push_back(c.get());
        if (!r.Pick(candidates)) {
            error = r.where + ": " + r.NoMatchMessage();
            return false;
        }
    }
    return true;
}

} // namespace engine
