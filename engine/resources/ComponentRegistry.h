#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/resources/FieldReader.h"

namespace engine {

// One component class that data files can name.
struct ComponentClass {
    // The name data files use in "type": the C++ class name without namespaces.
    std::string name;
    std::type_index type = typeid(void);
    // Which per-frame hooks the class overrides, so unused ones cost nothing.
    uint8_t hooks = 0;
    std::function<std::unique_ptr<Component>()> create;
    // Reads the editor-set fields; empty when the class has none.
    std::function<void(Component&, FieldReader&)> readFields;
    // Checks, when the data loads, what the component needs from the other components on its own
    // object (read but not yet made): an error message, or empty when all is well.
    std::function<std::string(const Component&, const std::vector<const Component*>& siblings)> checkSiblings;
};

// Maps class names in data to factories and field readers. Classes register themselves from static
// initialisers (see IRONHULL_REGISTER_COMPONENT), which is why the libraries are linked whole.
class ComponentRegistry {
public:
    // `reader` is any callable taking (T&, FieldReader&).
    template <class T, class Reader> static bool Register(std::string name, Reader reader) {
        ComponentClass cls = Describe<T>(std::move(name));
        cls.readFields = [reader](Component& c, FieldReader& f) { reader(static_cast<T&>(c), f); };
        return Add(std::move(cls));
    }
    template <class T> static bool Register(std::string name) { return Add(Describe<T>(std::move(name))); }

    // False, with a log line, when the name or the class is already taken; the first one stays.
    static bool Add(ComponentClass cls);
    // Adds a load-time check of a registered class against the components beside it; false when the
    // class is not registered.
    template <class T, class Check> static bool SetSiblingCheck(Check check) {
        return SetSiblingCheck(std::type_index(typeid(T)),
                               [check](const Component& c, const std::vector<const Component*>& siblings) {
                                   return check(static_cast<const T&>(c), siblings);
                               });
    }
    static bool SetSiblingCheck(std::type_index type, decltype(ComponentClass::checkSiblings) check);
    static const ComponentClass* Find(std::string_view name);
    static const ComponentClass* Find(std::type_index type);
    template <class T> static const ComponentClass* Find() { return Find(std::type_index(typeid(T))); }
    // Registered names, sorted.
    static std::vector<std::string> Names();

private:
    template <class T> static ComponentClass Describe(std::string name) {
        static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
        static_assert(std::is_default_constructible_v<T>,
                      "components built from data need a default constructor");
        ComponentClass cls;
        cls.name = std::move(name);
        cls.type = std::type_index(typeid(T));
        cls.hooks = detail::HookMask<T>();
        cls.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        return cls;
    }
};

} // namespace engine

#define IRONHULL_DETAIL_CONCAT_INNER(a, b) a##b
#define IRONHULL_DETAIL_CONCAT(a, b) IRONHULL_DETAIL_CONCAT_INNER(a, b)

// Registers a component class under its own name, optionally with a field reader:
//   IRONHULL_REGISTER_COMPONENT(Tank, [](Tank& c, FieldReader& f) { f("speed", c.speed); });
// Place it at namespace scope in the class's .cpp, inside the class's own namespace. The reader may
// name FieldReader unqualified from any namespace.
#define IRONHULL_REGISTER_COMPONENT(Type, ...) IRONHULL_REGISTER_COMPONENT_AS(Type, #Type, __VA_ARGS__)

// The same under a name of your choice.
#define IRONHULL_REGISTER_COMPONENT_AS(Type, Name, ...)                                                      \
    namespace component_registration {                                                                       \
    using ::engine::FieldReader;                                                                             \
    [[maybe_unused]] static const bool IRONHULL_DETAIL_CONCAT(registered, __COUNTER__) =                     \
        ::engine::ComponentRegistry::Register<Type>(Name __VA_OPT__(, ) __VA_ARGS__);                        \
    }                                                                                                        \
    static_assert(true, "")
