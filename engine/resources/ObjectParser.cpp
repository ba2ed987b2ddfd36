/*
 * Turns the JSON of an object tree into ObjectData in two passes. The first recurses through the
 * objects and their children, and copies in the tree of each placed template with its overrides
 * laid on top. The second reads the component entries' fields into temporary components and then
 * checks that the references lead somewhere. Both passes share one error text, which Parse clears
 * at the start; a failure returns false up the recursion, and Parse then returns null instead of a
 * partly filled tree.
 */
#include "engine/resources/ObjectParser.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldContext.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"

namespace engine {

using nlohmann::json;

namespace {
// Paths inside templates are made of names, so a name cannot hold the path's own separators.
bool IsValidName(const json& v) {
    // The kind is tested first because get_ref throws on a value that is not a string.
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    return !s.empty() && s.find('/') == std::string::npos && s.find('#') == std::string::npos;
}
} // namespace

// ReadPoseField depends on this list: its last branch takes whatever is not "position" as the
// scale, so a key added here needs a branch of its own there.
bool ObjectParser::IsPoseField(const std::string& key) {
    return key == "active" || key == "position" || key == "rotation" || key == "scale";
}

bool ObjectParser::ReadPoseField(const std::string& key, const json& v, const std::string& where,
                                 ObjectData& out) {
    if (key == "active") {
        if (!v.is_boolean()) return Fail(where, "active: expected true or false");
        out.isActive = v.get<bool>();
    } else if (key == "rotation") {
        if (!ReadVec3(v, out.eulerDegrees))
            return Fail(where, "rotation: expected Euler angles in degrees [x, y, z]");
        // Both forms are kept: the degrees as the data gives them, and the quaternion that
        // InstanceBuilder sets on the node.
        out.rotation = math::Euler(out.eulerDegrees);
    } else if (!ReadVec3(v, key == "position" ? out.position : out.scale)) {
        return Fail(where, key + ": expected an array of 3 numbers");
    }
    return true;
}

// Keeps the first message and drops later ones. The result is false every time, so a caller can
// report and leave in one return statement.
bool ObjectParser::Fail(const std::string& where, const std::string& message) {
    if (error.empty()) error = where + ": " + message;
    return false;
}

std::unique_ptr<ObjectData> ObjectParser::Parse(const json& j, const std::string& labelPrefix,
                                                const std::string& defaultName) {
    error.clear();
    auto root = std::make_unique<ObjectData>();
    std::string name = defaultName;
    // This early look at the name serves only the label. A malformed name is passed over here and
    // refused by ParseObject, which then has a label to report it under.
    if (j.is_object())
        if (auto n = j.find("name"); n != j.end() && IsValidName(*n)) name = n->get<std::string>();
    std::string label = labelPrefix + name;
    // A prefix that ends in a space, with no name after it, would leave that space in the error
    // lines: "objects[2] " becomes "objects[2]".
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

    // nlohmann::json keeps an object's keys sorted, so of two bad fields the alphabetically first
    // is reported, not the first one written.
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
                // The range was tested as long long before this narrowing, so a number too large
                // for int is refused rather than wrapped into a valid layer.
                out.layer = v.get<int>();
            } else {
                return Fail(where, "layer: expected a layer name or a number from 0 to 31");
            }
        } else if (IsPoseField(key)) {
            if (!ReadPoseField(key, v, where, out)) return false;
        } else if (key == "components") {
            if (!v.is_array()) return Fail(where, "components: expected an array");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = "components[" + std::to_string(i) + "]";
                const json& c = v[i];
                // For a value that is not an object, c.end() is only a filler of the right type;
                // the test below stops at is_object before it looks at the iterator.
                auto type = c.is_object() ? c.find("type") : c.end();
                if (!c.is_object() || type == c.end() || !type->is_string())
                    return Fail(where, at + ": expected an object with a \"type\"");
                const ComponentClass* cls = ComponentRegistry::Find(type->get_ref<const std::string&>());
                if (!cls)
                    return Fail(where, at + ": unknown component class \"" + type->get<std::string>() + "\"");
                // The entry keeps the whole JSON object, "type" included, and starts unchecked and
                // without lookup notes.
                out.components.push_back({cls, at + " (" + cls->name + ")", c, false, {}});
            }
        } else if (key == "children") {
            if (!v.is_array()) return Fail(where, "children: expected an array");
            // Sized once, so that each child is parsed straight into its final place.
            out.children.resize(v.size());
            for (size_t i = 0; i < v.size(); ++i) {
                const json& c = v[i];
                if (c.is_object() && c.contains("template")) {
                    if (!ParseNested(c, where, out.children[i])) return false;
                    continue;
                }
                // The index stands in for a missing or invalid name, as in "Tank/children[2]". The
                // default name passed below is empty, so a child without a name is an error.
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

namespace {
// Labels copied from a template start at that template's own root. Rewriting them from the
// placement down makes "Tank/Body" placed as "Level/Enemy" read "Level/Enemy/Body". The component
// entries' labels are relative to their object and stay as they are.
void Relabel(ObjectData& o, const std::string& label) {
    o.label = label;
    for (ObjectData& child : o.children)
        Relabel(child, label + "/" + child.name);
}
} // namespace

// The caller must have found "template" in j, since operator[] on a const json requires the key to
// exist. The template's tree is copied first, then the name and pose are replaced, then the "set"
// fields are laid over it, and the labels are rewritten last.
bool ObjectParser::ParseNested(const json& j, const std::string& parentLabel, ObjectData& out) {
    const json& path = j["template"];
    std::string label = parentLabel + "/" +
                        (j.contains("name") && IsValidName(j["name"]) ? j["name"].get<std::string>()
                                                                      : std::string("(nested)"));
    if (!path.is_string() || !Resources::IsValidPath(path.get_ref<const std::string&>()))
        return Fail(label, "template: expected a template's resource path");
    const std::string& p = path.get_ref<const std::string&>();
    // Asked before loading, so that a missing template and a bad one get different messages.
    if (!Resources::Exists(p))
        return Fail(label, "template: template \"" + p + "\" not found (data/templates/" + p + ".json)");
    std::shared_ptr<const Template> placed = Resources::LoadTemplate(p);
    if (!placed) return Fail(label, "template: \"" + p + "\" is bad (see its own line) or places itself");
    // A deep copy, so the overrides below touch this placement and not the shared template. The
    // lookup notes do not come along, because copying FieldLookups leaves them empty.
    out = placed->Root();
    // Set after the copy, which would overwrite it. It marks this object as the start of its own
    // paths for CheckComponents and InstanceBuilder, and keeps the template alive as long as the
    // copy.
    out.instanceOf = placed;
    // The name was not known before the template was loaded, so the label ended in "(nested)"
    // until now.
    if (!j.contains("name")) label = parentLabel + "/" + out.name;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "template") continue;
        if (key == "name") {
            if (!IsValidName(v)) return Fail(label, "name: expected a non-empty name without '/' or '#'");
            out.name = v.get<std::string>();
        } else if (IsPoseField(key)) {
            // Only the pose keys present are replaced; the others keep the template's values.
            if (!ReadPoseField(key, v, label, out)) return false;
        } else if (key != "set") {
            return Fail(label, key + ": unknown field of a nested template");
        }
    }
    // "set": { "Number#Text": { "text": "7" }, "#Toggle": { "group": "/Panel/List" } }: fields laid over
    // the first component of that class on that object of the nested tree.
    if (auto set = j.find("set"); set != j.end()) {
        if (!set->is_object()) return Fail(label, "set: expected an object");
        for (auto it = set->begin(); it != set->end(); ++it) {
            const std::string& key = it.key();
            // "Number#Text" splits at 6 into "Number" and "Text". "#Toggle" gives an empty path,
            // which Find takes as the nested root, and "Number#" is refused because no class
            // follows.
            const size_t hash = key.find('#');
            const std::string where = "set." + key;
            if (hash == std::string::npos || hash + 1 == key.size())
                return Fail(label, where + ": expected \"<object path>#<class>\"");
            const std::string objectPath = key.substr(0, hash);
            const std::string className = key.substr(hash + 1);
            // The cast is valid because out itself is not const; only Find's signature adds the
            // const.
            ObjectData* target = const_cast<ObjectData*>(out.Find(objectPath));
            if (!target) return Fail(label, where + ": no object \"" + objectPath + "\" in \"" + p + "\"");
            ObjectData::ComponentEntry* entry = nullptr;
            for (ObjectData::ComponentEntry& e : target->components)
                if (!entry && e.cls->name == className) entry = &e;
            if (!entry) return Fail(label, where + ": no component of class " + className + " there");
            if (!it.value().is_object()) return Fail(label, where + ": expected an object of fields");
            for (auto f = it.value().begin(); f != it.value().end(); ++f) {
                if (f.key() == "type") return Fail(label, where + ".type: the class cannot be changed");
                // A field is replaced whole: an array or object given here is not merged with the
                // template's. The value's type is checked later, when CheckComponents reads the
                // entry.
                entry->fields[f.key()] = f.value();
            }
        }
    }
    Relabel(out, label);
    return true;
}

// A trial read of the whole tree, nested templates included. The components made here live until
// the function returns, because references are matched against them after the walk.
bool ObjectParser::CheckComponents(const ObjectData& root) {
    // Throwaway components, one per entry, so that references can be checked against real classes.
    std::unordered_map<const ObjectData*, std::vector<std::unique_ptr<Component>>> made;
    PendingReferenceList references;

    // Each object with the root of the (nested) template its fields were written in.
    std::vector<std::pair<const ObjectData*, const ObjectData*>> stack{{&root, &root}};
    while (!stack.empty()) {
        // Taken by value, since pop_back destroys the element and the pushes below may move the
        // rest.
        const auto [o, scope] = stack.back();
        stack.pop_back();
        // Pushed in reverse so that they are popped in declaration order, which makes the walk
        // pre-order. A nested root becomes the scope for itself and everything below it, until a
        // deeper nested root takes over.
        for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
            stack.push_back({&*it, it->instanceOf ? &*it : scope});
        auto& list = made[o];
        for (const ObjectData::ComponentEntry& entry : o->components) {
            std::unique_ptr<Component> c = entry.cls->create();
            const size_t first = references.size();
            // An empty result means success, so error stays empty. The lookups noted during this
            // read are what later builds take their fields from.
            error =
                ReadComponentFields(*entry.cls, *c, entry.fields, o->label, entry.label, true, references, false,
                                    &entry.lookups);
            if (!error.empty()) return false;
            // The read appended its references at the end of the list, so those from first onward
            // belong to this entry and get its object's scope.
            for (size_t i = first; i < references.size(); ++i)
                references[i].scope = scope;
            list.push_back(std::move(c));
        }
        // Gathered after all the object's components are read, so that a check also sees those
        // declared after its own. The list includes the component being checked.
        std::vector<const Component*> siblings;
        for (const auto& c : list)
            siblings.push_back(c.get());
        for (size_t i = 0; i < o->components.size(); ++i) {
            const ObjectData::ComponentEntry& entry = o->components[i];
            if (!entry.cls->checkSiblings) continue;
            if (std::string problem = entry.cls->checkSiblings(*list[i], siblings); !problem.empty())
                return Fail(o->label, entry.label + ": " + problem);
        }
    }

    // Resolved only after the walk, because a path may lead to an object visited later than the
    // one that names it.
    for (const PendingReference& r : references) {
        const ObjectData* target = ObjectData::Resolve(root, r.scope, r.objectPath);
        if (!target) {
            error = r.where + ": no object \"" + r.objectPath + "\" in the template";
            return false;
        }
        // Object and Node references need only the object to exist; the other two kinds must also
        // match a component on it.
        if (r.kind != FieldReader::ReferenceKind::Component && r.kind != FieldReader::ReferenceKind::Handler)
            continue;
        std::vector<Component*> candidates;
        for (auto& c : made[target])
            candidates.push_back(c.get());
        // Handlers are matched here only: InstanceBuilder resolves their object again but does not
        // pick a component.
        if (!r.Pick(candidates)) {
            error = r.where + ": " + r.NoMatchMessage();
            return false;
        }
    }
    return true;
}

} // namespace engine
