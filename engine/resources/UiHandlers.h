#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <variant>

#include "engine/core/Component.h"
#include "engine/resources/HandlerBinding.h"

namespace engine {

// What a handler named in data accepts as its one argument.
enum class HandlerArgKind { None, Bool, Int, Float, String };

// "Class.Method" names that screen controls and clip events may call, mapped to callables. A game
// component registers each of its handlers in one line next to its class:
//
//   static const bool registered = UiHandlers::Register("CanvasLevel.LoadScene", &CanvasLevel::LoadScene) &&
//                                  UiHandlers::Register("CanvasLevel.ToggleCanvasMenu",
//                                  &CanvasLevel::ToggleCanvasMenu);
//
// Methods may take nothing, or one bool, int, float or string (by value or const reference). The
// argument comes from the binding's constant; when the binding has none, a control that carries a
// value of the method's type passes its own (a slider its value, a toggle its state, a text field its
// text).
class UiHandlers {
public:
    using Argument = HandlerBinding::Argument;
    using Callable = std::function<void(Component& target, const Argument& argument)>;

    struct Entry {
        std::string name;
        HandlerArgKind takes = HandlerArgKind::None;
        // The class the method belongs to, when registered from a member pointer.
        std::type_index type = typeid(void);
        Callable call;
    };

    // The general form: the callable checks the target and the argument itself. `takes` is what
    // bindings are checked against when they are bound.
    static bool Register(std::string name, Callable call, HandlerArgKind takes = HandlerArgKind::None);

    template <class C>
    requires std::is_base_of_v<Component, C>
    static bool Register(std::string name, void (C::*method)()) {
        return Add(std::move(name), HandlerArgKind::None, typeid(C),
                   [method](Component& target, const Argument&) {
                       if (C* c = dynamic_cast<C*>(&target)) (c->*method)();
                   });
    }

    template <class C, class A>
    requires std::is_base_of_v<Component, C>
    static bool Register(std::string name, void (C::*method)(A)) {
        using Plain = std::remove_cvref_t<A>;
        constexpr HandlerArgKind kind = KindOf<Plain>();
        static_assert(kind != HandlerArgKind::None,
                      "handlers take nothing, or one bool, int, float or string");
        return Add(std::move(name), kind, typeid(C), [method](Component& target, const Argument& argument) {
            C* c = dynamic_cast<C*>(&target);
            Plain value{};
            if (!c || !Convert(argument, value)) return;
            (c->*method)(value);
        });
    }

    static const Entry* Find(std::string_view name);
    // Whether `argument` (a binding's constant, or a control's value) suits the handler.
    static bool Accepts(const Entry& entry, const Argument& argument);
    static const char* KindName(HandlerArgKind kind);

    template <class T> static constexpr HandlerArgKind KindOf() {
        if constexpr (std::is_same_v<T, bool>)
            return HandlerArgKind::Bool;
        else if constexpr (std::is_same_v<T, int>)
            return HandlerArgKind::Int;
        else if constexpr (std::is_same_v<T, float>)
            return HandlerArgKind::Float;
        else if constexpr (std::is_same_v<T, std::string>)
            return HandlerArgKind::String;
        else
            return HandlerArgKind::None;
    }

private:
    static bool Add(std::string name, HandlerArgKind takes, std::type_index type, Callable call);
    static bool Convert(const Argument& a, bool& out);
    static bool Convert(const Argument& a, int& out);
    static bool Convert(const Argument& a, float& out);
    static bool Convert(const Argument& a, std::string& out);
};

} // namespace engine
