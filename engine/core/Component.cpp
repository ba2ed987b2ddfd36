#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace engine {

// What a component adds starts in the first cache line of its block, beside what the frame's pass reads.
static_assert(sizeof(Component) == 48);

void* Component::operator new(std::size_t size) { return ComponentBlocks().Take(size); }

void Component::operator delete(void* p, std::size_t size) noexcept { ComponentBlocks().Give(p, size); }

bool Component::IsActiveAndEnabled() const { return !destroyed && enabled && object->ActiveInHierarchy(); }

void Component::SetEnabled(bool on) {
    if (destroyed || enabled == on) return;
    enabled = on;
    World::ComponentEnabledChanged(this);
    OnEnabledChanged();
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    size_t colon = name.rfind("::");
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

std::string Component::ToString() const { return object->Name() + " (" + TypeName() + ")"; }

RoutineHandle Component::StartRoutine(Routine routine) {
    if (destroyed) return {};
    return World::StartRoutine(object, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { World::StopRoutine(handle); }

uint8_t Component::PoseSyncIndex(PoseSync sync) {
    if (!sync) return 0;
    for (int i = 1; i < kPoseSyncKinds; ++i) {
        if (poseSyncs[i] == sync) return static_cast<uint8_t>(i);
        if (!poseSyncs[i]) {
            poseSyncs[i] = sync;
            return static_cast<uint8_t>(i);
        }
    }
    return 0;
}

void Component::WatchTransform(PoseSync sync) {
    if (watchesTransform || destroyed) return;
    watchesTransform = true;
    poseSyncIndex = PoseSyncIndex(sync);
    ++object->transformWatchers;
    object->soleWatcher = object->transformWatchers == 1 ? this : nullptr;
    // A dirty node is skipped when a parent moves if its subtree was marked before anyone watched it;
    // reading the pose cleans it and that mark.
    object->GetNode().Position();
}

Handle HandleOfTarget(const Component* target) { return target->GetHandle(); }

} // namespace engine
