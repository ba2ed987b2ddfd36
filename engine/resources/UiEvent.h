#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Ref.h"
#include "engine/resources/HandlerBinding.h"
#include "engine/resources/UiHandlers.h"

namespace engine {

class Component;

// The handlers a control or a clip event calls: bindings from data ("Class.Method" on a component of
// the same template, with at most one constant argument) and listeners added by code. Bindings run
// first, in data order, then listeners in the order they were added.
class UiEventBase {
public:
    // Read from data. Bound to their targets by Bind(), which the owning control calls on creation.
    // In recycled memory, like the bound list: controls are read from data as screens are made in play.
    ListVector<HandlerBinding> bindings;

    // Resolves every binding against the owner's template instance. A binding whose handler, target
    // or argument does not fit is a data error: it logs one line naming it and is left out.
    // `valueKind` is what the owner passes when a binding has no constant (None for plain events).
    void Bind(const Component& owner, HandlerArgKind valueKind) { Bind(owner, valueKind, bindings); }
    // The same for bindings kept elsewhere (a clip's events), which are not copied in.
    void Bind(const Component& owner, HandlerArgKind valueKind, std::span<const HandlerBinding> from);
    bool IsBound() const { return isBound; }
    size_t BoundCount() const { return bound.size(); }

    static void ForgetReportedNames();

protected:
    void InvokeBound(const HandlerBinding::Argument& value) const;

private:
    struct Bound {
        Ref<Component> target;
        const UiHandlers::Entry* entry = nullptr;
        HandlerBinding::Argument constant;
    };
    // In recycled memory: controls are bound as screens are made in play.
    ListVector<Bound> bound;
    bool isBound = false;
};

template <class... T> class UiEvent : public UiEventBase {
public:
    using Listener = std::function<void(T...)>;

    void AddListener(Listener listener) { listeners.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners.clear(); }
    size_t ListenerCount() const { return listeners.size(); }

    // A handler may add listeners, or destroy the control, while this runs: it walks a copy.
    void Invoke(T... value) const {
        if constexpr (sizeof...(T) == 0)
            InvokeBound(HandlerBinding::Argument{});
        else
            InvokeBound(HandlerBinding::Argument{value...});
        std::vector<Listener> copy = listeners;
        for (const Listener& l : copy)
            l(value...);
    }

private:
    std::vector<Listener> listeners;
};

} // namespace engine
