#include "engine/resources/UiEvent.h"

#include <set>
#include <typeindex>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/Statics.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"

namespace engine {

namespace {
std::set<std::string, std::less<>>& Reported() {
    static std::set<std::string, std::less<>> names;
    return names;
}

[[maybe_unused]] const bool kResetRegistered = [] {
    Statics::OnReset([] { UiEventBase::ForgetReportedNames(); });
    return true;
}();

bool IsOfClass(const Component& c, std::string_view className) {
    if (const ComponentClass* cls = ComponentRegistry::Find(className))
        return std::type_index(typeid(c)) == cls->type;
    return c.TypeName() == className;
}

Component* FirstOfClass(const Object& o, std::string_view className) {
    for (Component* c : o.Components())
        if (!c->IsDestroyed() && IsOfClass(*c, className)) return c;
    return nullptr;
}

Component* FindOn(Node* from, const HandlerBinding& b) {
    const std::string& path = b.target.Str();
    Node* n = (path.empty() || path == ".") ? from : from->Find(path);
    return n ? FirstOfClass(n->GetObject(), b.ClassName()) : nullptr;
}

// The binding's target: the object at its path inside the owner's template instance. The instance
// root is the nearest ancestor built from a template; an object made in code has none, and then the
// nearest ancestor that holds the path and a component of the class wins.
Component* ResolveTarget(const Component& owner, const HandlerBinding& b) {
    // "/Panel": from the outermost instance root, for a template placed inside another.
    const std::string& path = b.target.Str();
    if (!path.empty() && path.front() == '/') {
        Node* outer = nullptr;
        for (Node* a = &owner.GetNode(); a; a = a->Parent())
            if (Resources::TemplateOf(&a->GetObject())) outer = a;
        if (!outer) return nullptr;
        HandlerBinding inside = b;
        inside.target = path.size() == 1 ? std::string_view(".") : std::string_view(path).substr(1);
        return FindOn(outer, inside);
    }
    for (Node* a = &owner.GetNode(); a; a = a->Parent())
        if (Resources::TemplateOf(&a->GetObject())) return FindOn(a, b);
    for (Node* a = &owner.GetNode(); a; a = a->Parent())
        if (Component* c = FindOn(a, b)) return c;
    return nullptr;
}

std::string ArgumentText(const HandlerBinding::Argument& a) {
    switch (a.index()) {
    case 1:
        return "a bool";
    case 2:
        return "an int";
    case 3:
        return "a float";
    case 4:
        return "a string";
    default:
        return "no argument";
    }
}
} // namespace

void UiEventBase::ForgetReportedNames() {
    Reported().clear();
}

void UiEventBase::Bind(const Component& owner, HandlerArgKind valueKind, std::span<const HandlerBinding> from) {
    bound.clear();
    isBound = true;
    for (const HandlerBinding& b : from) {
        if (!b.IsSet()) continue;
        const UiHandlers::Entry* entry = UiHandlers::Find(b.method);
        if (!entry) {
            if (Reported().insert(b.method.Str()).second)
                Log::Write("engine: data error: unknown UI handler \"" + b.method.Str() + "\" on " +
                           owner.ToString());
            continue;
        }
        bool fits = b.HasArgument()
                        ? UiHandlers::Accepts(*entry, b.argument)
                        : entry->takes == HandlerArgKind::None || entry->takes == valueKind ||
                              (entry->takes == HandlerArgKind::Float && valueKind == HandlerArgKind::Int);
        if (!fits) {
            Log::Write("engine: data error: handler \"" + b.method.Str() + "\" on " + owner.ToString() + " takes " +
                       UiHandlers::KindName(entry->takes) + " but is given " +
                       (b.HasArgument() ? ArgumentText(b.argument) : std::string("no argument")));
            continue;
        }
        Component* target = ResolveTarget(owner, b);
        if (!target) {
            Log::Write("engine: data error: handler \"" + b.method.Str() + "\" on " + owner.ToString() +
                       ": no component of class " + std::string(b.ClassName()) + " at \"" + b.target.Str() + "\"");
            continue;
        }
        bound.push_back(Bound{Ref<Component>(target), entry, b.argument});
    }
}

void UiEventBase::InvokeBound(const HandlerBinding::Argument& value) const {
    if (bound.empty()) return;
    // Copy: a handler may rebind or destroy the owner; the memory stays until the end of the frame.
    // The copy's list is a kept one (a handler may fire events of its own: each takes its own).
    ScratchVector<Bound> scratch;
    std::vector<Bound>& copy = *scratch;
    copy.assign(bound.begin(), bound.end());
    for (const Bound& b : copy) {
        Component* target = b.target.Get();
        if (!target) continue;
        bool hasConstant = !std::holds_alternative<std::monostate>(b.constant);
        const HandlerBinding::Argument& arg =
            hasConstant ? b.constant
                        : (b.entry->takes == HandlerArgKind::None ? HandlerBinding::Argument{} : value);
        b.entry->call(*target, arg);
    }
}

} // namespace engine
