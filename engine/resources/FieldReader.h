#pragma once

#include <array>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Names.h"
#include "engine/core/Ref.h"
#include "engine/core/ScratchVector.h"
#include "engine/resources/HandlerBinding.h"
#include "engine/resources/TemplateRef.h"

namespace engine {

class Object;
class FieldReader;

// A plain struct read from a JSON object inside a field, e.g. std::vector<Wave> waves, given a function
// found next to the struct:  void ReadFields(Wave& w, engine::FieldReader& f) { f("count", w.count); }
template <class T>
concept FieldRecord = requires(T& value, FieldReader& reader) {
    ReadFields(value, reader);
};

// Names for an enum's values in data; the integer form is always accepted as well.
template <class E> using EnumNames = std::initializer_list<std::pair<std::string_view, E>>;

// Reads a component's editor-set fields from its entry in a data file. A field that is absent keeps
// its C++ default. The first field of the wrong type stops the reading and becomes the file's error
// line, naming the object, the component and the field; fields in the data that the reader never
// asks for are errors too, so a misspelt name does not pass silently.
//
// Value forms:
//   bool, integers, float, double, std::string  the JSON value of that kind
//   enums                     the integer, or a name from the table passed with the field
//   glm::vec2/vec3/vec4       [x, y(, z(, w))]
//   Color(...)                [r, g, b], [r, g, b, a] or "#RRGGBB" / "#RRGGBBAA"
//   glm::quat                 Euler degrees [x, y, z], in the engine's convention (math::Euler)
//   std::vector<T>            an array of the element form
//   Ref<Object>, Ref<Node>    an object path inside the same template: "." is the root, "Body/Turret"
//                             goes down by child names from the root (the first child of each name)
//   Ref<T> for a component    "Body/Turret" (the first component on it that is a T) or
//                             "Body/Turret#Collider" (the first one of the registered class Collider);
//                             "#Collider" alone is on the root
//   TemplateRef               the resource path of another template: "Effects/Explosion"
//   HandlerBinding            see HandlerBinding.h
//   a FieldRecord struct      { "field": value, ... } read by its ReadFields
// null, or "" for references, leaves a reference empty. References are resolved to the new instance's
// own objects and components after its whole hierarchy is built and before any creation hook runs.
class FieldReader {
public:
    struct Context;
    enum class ReferenceKind { Object, Node, Component, Handler };

    explicit FieldReader(Context& context);

    template <class T> FieldReader& operator()(std::string_view field, T& value) {
        if (Enter(field)) {
            Read(value);
            Leave();
        }
        return *this;
    }
    template <class E>
    requires std::is_enum_v<E> FieldReader& operator()(std::string_view field, E& value, EnumNames<E> names) {
        if (Enter(field)) {
            ReadNamedEnum(value, names);
            Leave();
        }
        return *this;
    }
    // The same with a name table kept as an array (made from the enumeration's own list).
    template <class E, size_t N>
    requires std::is_enum_v<E> FieldReader&
    operator()(std::string_view field, E& value, const std::array<std::pair<std::string_view, E>, N>& names) {
        if (Enter(field)) {
            ReadNamedEnum(value, names);
            Leave();
        }
        return *this;
    }
    template <class E>
    requires std::is_enum_v<E> FieldReader& operator()(std::string_view field, std::vector<E>& value,
                                                       EnumNames<E> names) {
        size_t n = 0;
        if (Enter(field)) {
            if (BeginArray(n)) {
                value.assign(n, E{});
                for (size_t i = 0; i < n && !Failed(); ++i) {
                    EnterElement(i);
                    ReadNamedEnum(value[i], names);
                    Leave();
                }
            }
            Leave();
        }
        return *this;
    }
    FieldReader& Color(std::string_view field, glm::vec4& value);
    FieldReader& Color(std::string_view field, std::vector<glm::vec4>& value);

    // Whether the data sets the field; asking counts as reading it.
    bool Has(std::string_view field);
    bool Failed() const;
    // Rejects the data with a message of the reader's own, for checks the value forms cannot make
    // (a range whose lower bound is above its upper one). The first error stands.
    void Fail(std::string_view message);

    // ---- Readers of the current value (the field, or one element of it) ----
    // Public so that a game type can be given a reader built from these.
    void Read(bool& value);
    void Read(float& value);
    void Read(double& value);
    void Read(std::string& value);
    void Read(ListString& value);
    // A text every component made from the same data shares (see KeptText).
    void Read(KeptText& value);
    void Read(glm::vec2& value);
    void Read(glm::vec3& value);
    void Read(glm::vec4& value);
    void Read(glm::quat& value);
    void Read(Ref<Object>& value);
    void Read(Ref<Node>& value);
    void Read(TemplateRef& value);
    void Read(HandlerBinding& value);
    void Read(std::vector<bool>& value);
    // A list of strings, written into the kept entries (a name read again costs no allocation).
    void Read(KeptStrings& value);
    void ReadColor(glm::vec4& value);

    template <std::integral I>
    requires(!std::same_as<I, bool>) void Read(I& value) {
        long long v = 0;
        constexpr long long lo = static_cast<long long>(std::numeric_limits<I>::min());
        constexpr long long hi = std::numeric_limits<I>::max() > static_cast<unsigned long long>(
                                                                     std::numeric_limits<long long>::max())
                                     ? std::numeric_limits<long long>::max()
                                     : static_cast<long long>(std::numeric_limits<I>::max());
        if (ReadInteger(v, lo, hi)) value = static_cast<I>(v);
    }
    template <class E>
    requires std::is_enum_v<E>
    void Read(E& value) {
        long long v = 0;
        if (ReadEnum(v, nullptr, 0)) value = static_cast<E>(v);
    }
    template <class T>
    requires std::is_base_of_v<Component, T>
    void Read(Ref<T>& value) {
        ReadReference(
            ReferenceKind::Component, std::type_index(typeid(T)),
            [](Component* c) { return dynamic_cast<T*>(c) != nullptr; },
            [&value](Object*, Component* c) { value = Ref<T>(dynamic_cast<T*>(c)); });
    }
    template <FieldRecord T> void Read(T& value) {
        if (BeginRecord()) {
            ReadFields(value, *this);
            EndRecord();
        }
    }
    // Any vector, whatever its allocator (lists of things made all through play keep theirs recycled).
    template <class T, class A> void Read(std::vector<T, A>& value) {
        size_t n = 0;
        if (!BeginArray(n)) return;
        value.clear();
        value.resize(n);
        // The elements stay where they are from here on: references resolved later write into them.
        for (size_t i = 0; i < n && !Failed(); ++i) {
            EnterElement(i);
            Read(value[i]);
            Leave();
        }
    }

private:
    struct EnumName {
        std::string_view name;
        long long value;
    };
    template <class E, class Names> void ReadNamedEnum(E& value, const Names& names) {
        // Every instance built reads its enumerations again, nearly always by a name of the table: found
        // there at once. Anything else (a number, a name not in it) goes the long way, with its message.
        if (const std::string* text = CurrentText())
            for (const auto& [name, v] : names)
                if (name == *text) {
                    value = v;
                    return;
                }
        // The table sits on the stack unless the enumeration is a long one.
        constexpr size_t kOnStack = 128;
        EnumName onStack[kOnStack];
        std::vector<EnumName> spilled;
        EnumName* table = onStack;
        if (names.size() > kOnStack) {
            spilled.resize(names.size());
            table = spilled.data();
        }
        size_t count = 0;
        for (const auto& [name, v] : names)
            table[count++] = {name, static_cast<long long>(v)};
        long long v = 0;
        if (ReadEnum(v, table, count)) value = static_cast<E>(v);
    }

    // The value being read when it is a string; null otherwise.
    const std::string* CurrentText() const;
    bool Enter(std::string_view field);
    void EnterElement(size_t index);
    void Leave();
    bool BeginArray(size_t& count);
    bool BeginRecord();
    void EndRecord();
    bool ReadInteger(long long& value, long long lo, long long hi);
    bool ReadEnum(long long& value, const EnumName* names, size_t count);
    void ReadReference(ReferenceKind kind, std::type_index type, std::function<bool(Component*)> accepts,
                       std::function<void(Object*, Component*)> assign);

    Context* context;
};

} // namespace engine
