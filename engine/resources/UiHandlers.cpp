/*
 * Keeps one process-wide table from "Class.Method" names to callables, filled by registrations and
 * read when bindings are checked and bound. Both forms of Register end in Add, which rejects
 * malformed names, empty callables and duplicates. UiEventBase::Bind looks a name up with Find,
 * tests a constant with Accepts and keeps the Entry pointer for later calls. At call time the
 * wrappers made for member pointers use Convert to unpack the argument.
 */
#include "engine/resources/UiHandlers.h"

#include <map>
#include <memory>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Function-local so that registrations from static initialisers in any translation unit find it.
std::map<std::string, std::unique_ptr<UiHandlers::Entry>, std::less<>>& Table() {
    // Entries are never erased or replaced, so the Entry pointers held in bound lists stay good
    // while the table lives. The transparent std::less<> lets Find search by string_view without
    // building a string.
    static std::map<std::string, std::unique_ptr<UiHandlers::Entry>, std::less<>> table;
    return table;
}

// The data reader asks this registry whether a handler named in data exists.
[[maybe_unused]] const bool kMethodCheckInstalled = [] {
    HandlerBinding::methodCheck = [](std::string_view name) { return UiHandlers::Find(name) != nullptr; };
    return true;
}();

// Exactly one dot with text on both sides: "Menu.Open" passes, while ".Open", "Menu." and
// "Menu.Open.Now" fail.
bool IsClassDotMethod(std::string_view name) {
    size_t dot = name.find('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < name.size() &&
           name.find('.', dot + 1) == std::string_view::npos;
}
} // namespace

bool UiHandlers::Register(std::string name, Callable call, HandlerArgKind takes) {
    // A bare callable carries no class, so the entry's type stays void.
    return Add(std::move(name), takes, typeid(void), std::move(call));
}

bool UiHandlers::Add(std::string name, HandlerArgKind takes, std::type_index type, Callable call) {
    if (!IsClassDotMethod(name) || !call) {
        Log::Write("engine: UI handler \"" + name +
                   "\" not registered: expected \"Class.Method\" and a callable");
        return false;
    }
    auto& table = Table();
    if (table.count(name)) {
        Log::Write("engine: UI handler \"" + name + "\" is registered twice; the first one stays");
        return false;
    }
    auto entry = std::make_unique<Entry>();
    // Copied, not moved: the name is still needed as the table key below.
    entry->name = name;
    entry->takes = takes;
    entry->type = type;
    entry->call = std::move(call);
    table.emplace(std::move(name), std::move(entry));
    return true;
}

const UiHandlers::Entry* UiHandlers::Find(std::string_view name) {
    auto& table = Table();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second.get();
}

// Bind asks this only for bindings with a constant; without one it compares kinds itself. Convert
// must take whatever is accepted here, or a bound handler would silently not run.
bool UiHandlers::Accepts(const Entry& entry, const Argument& a) {
    switch (entry.takes) {
    case HandlerArgKind::None:
        return std::holds_alternative<std::monostate>(a);
    case HandlerArgKind::Bool:
        return std::holds_alternative<bool>(a);
    case HandlerArgKind::Int:
        return std::holds_alternative<int>(a);
    // A whole number written in data is a fine float.
    case HandlerArgKind::Float:
        return std::holds_alternative<float>(a) || std::holds_alternative<int>(a);
    case HandlerArgKind::String:
        return std::holds_alternative<std::string>(a);
    }
    return false;
}

const char* UiHandlers::KindName(HandlerArgKind kind) {
    switch (kind) {
    case HandlerArgKind::None:
        return "no argument";
    case HandlerArgKind::Bool:
        return "a bool";
    case HandlerArgKind::Int:
        return "an int";
    case HandlerArgKind::Float:
        return "a float";
    case HandlerArgKind::String:
        return "a string";
    }
    return "?";
}

// The Convert overloads leave `out` untouched and return false on a mismatch, and the member
// pointer wrapper then skips the call.
bool UiHandlers::Convert(const Argument& a, bool& out) {
    if (const bool* b = std::get_if<bool>(&a)) {
        out = *b;
        return true;
    }
    return false;
}

bool UiHandlers::Convert(const Argument& a, int& out) {
    if (const int* i = std::get_if<int>(&a)) {
        out = *i;
        return true;
    }
    return false;
}

bool UiHandlers::Convert(const Argument& a, float& out) {
    if (const float* f = std::get_if<float>(&a)) {
        out = *f;
        return true;
    }
    // Matches the int that Accepts allows for a float handler: 3 arrives as 3.0f.
    if (const int* i = std::get_if<int>(&a)) {
        out = static_cast<float>(*i);
        return true;
    }
    return false;
}

bool UiHandlers::Convert(const Argument& a, std::string& out) {
    if (const std::string* s = std::get_if<std::string>(&a)) {
        out = *s;
        return true;
    }
    return false;
}

} // namespace engine
