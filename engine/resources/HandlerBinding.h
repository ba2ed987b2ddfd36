#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Names.h"

namespace engine {

// A handler named in data: a method of a component of the same template, with at most one constant
// argument. Parsed and checked at load; the UI binds it to a callable.
//
// Data forms: "CanvasPlay.Halt" (on the template root), or
//   { "target": "Panel/Buttons", "method": "CanvasLevel.LoadScene", "argument": 3.0 }.
// A JSON integer gives an int argument, any other number a float.
struct HandlerBinding {
    using Argument = std::variant<std::monostate, bool, int, float, std::string>;

    // Object path inside the template, "." for its root. Both texts are kept once (see Names.h): a
    // screen made in play reads its controls' bindings again, and copies neither.
    KeptText target = std::string_view(".");
    // "Class.Method"; empty when the field names no handler.
    KeptText method;
    Argument argument;

    bool IsSet() const { return !method.empty(); }
    bool HasArgument() const { return !std::holds_alternative<std::monostate>(argument); }
    std::string_view ClassName() const {
        std::string_view m = method.Str();
        return m.substr(0, m.find('.'));
    }
    std::string_view MethodName() const {
        std::string_view m = method.Str();
        size_t dot = m.find('.');
        return dot == std::string_view::npos ? std::string_view{} : m.substr(dot + 1);
    }

    // Whether a "Class.Method" name has a handler behind it. The UI layer, which keeps the handlers,
    // installs it, so that data naming a method nobody registered is refused when it is read, with
    // its file and field, instead of a button that silently does nothing.
    using MethodCheck = bool (*)(std::string_view method);
    static inline MethodCheck methodCheck = nullptr;
    static bool IsKnownMethod(std::string_view name) { return !methodCheck || methodCheck(name); }
};

} // namespace engine
