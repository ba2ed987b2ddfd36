/*
 * Holds the process-wide table of component classes and answers lookups by data name or by C++
 * type. Add stores an accepted class once and indexes it under both keys; the finders read those
 * indexes, while the sibling check and the sorted name list walk the owning vector. Nothing here
 * removes a class, so a pointer from Find stays good while the program runs.
 */
#include "engine/resources/ComponentRegistry.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/TextHash.h"

namespace engine {

namespace {
struct Registry {
    // Each class has its own allocation, so the raw pointers in both maps, and those handed out by
    // Find, survive the vector growing.
    std::vector<std::unique_ptr<ComponentClass>> classes;
    // Searched with the caller's view: handlers and references name classes as screens are made in play.
    std::unordered_map<std::string, const ComponentClass*, TextHash, std::equal_to<>> byName;
    std::unordered_map<std::type_index, const ComponentClass*> byType;
};

// Function-local so that registrations from other translation units' static initialisers find it
// constructed whatever the initialisation order.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}
} // namespace

bool ComponentRegistry::Add(ComponentClass cls) {
    Registry& r = TheRegistry();
    // "game::Tank" from the macro used outside the class's namespace still reads "Tank" in data.
    if (size_t colon = cls.name.rfind("::"); colon != std::string::npos)
        cls.name = cls.name.substr(colon + 2);
    // Tested after the prefix is cut: "game::" becomes an empty name and is refused here.
    if (cls.name.empty() || !cls.create) {
        Log::Write("engine: a component class was registered without a name or a factory");
        return false;
    }
    if (r.byName.count(cls.name)) {
        Log::Write("engine: component class \"" + cls.name + "\" is registered twice; the first one stays");
        return false;
    }
    if (r.byType.count(cls.type)) {
        Log::Write("engine: component class \"" + cls.name + "\" is already registered as \"" +
                   r.byType[cls.type]->name + "\"");
        return false;
    }
    r.classes.push_back(std::make_unique<ComponentClass>(std::move(cls)));
    // `cls` has been moved from by now, so both keys come from the stored class.
    const ComponentClass* added = r.classes.back().get();
    r.byName.emplace(added->name, added);
    r.byType.emplace(added->type, added);
    return true;
}

bool ComponentRegistry::SetSiblingCheck(std::type_index type, decltype(ComponentClass::checkSiblings) check) {
    Registry& r = TheRegistry();
    // Walks the owning vector because the maps hold only pointers to const. A later call replaces
    // the earlier check.
    for (const std::unique_ptr<ComponentClass>& cls : r.classes)
        if (cls->type == type) {
            cls->checkSiblings = std::move(check);
            return true;
        }
    return false;
}

const ComponentClass* ComponentRegistry::Find(std::string_view name) {
    Registry& r = TheRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentClass* ComponentRegistry::Find(std::type_index type) {
    Registry& r = TheRegistry();
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& cls : TheRegistry().classes)
        names.push_back(cls->name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace engine
