/*
 * Holds weak membership of toggles and switches them so that selecting one turns the rest off.
 * Toggles join and leave through private calls, and both clear out references whose toggle is
 * gone.
 */
#include "engine/ui/SelectionGroup.h"

#include <algorithm>

#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Toggle.h"

namespace engine {

Toggle* SelectionGroup::Selected() const {
    for (const Ref<Toggle>& m : members)
        if (Toggle* t = m.Get(); t && t->IsOn()) return t;
    return nullptr;
}

// Joins a toggle that is not yet a member. The others go off first and the notification comes
// last, so a handler already sees the finished selection.
void SelectionGroup::Select(Toggle& toggle) {
    if (toggle.IsOn()) return;
    Join(toggle);
    for (const Ref<Toggle>& m : members)
        if (Toggle* t = m.Get(); t && t != &toggle && t->isOn) {
            t->isOn = false;
            t->UpdateVisuals();
        }
    toggle.isOn = true;
    toggle.UpdateVisuals();
    toggle.onValueChanged.Invoke(true);
}

// Members stay in the group, and no change notification is sent from here.
void SelectionGroup::Clear() {
    for (const Ref<Toggle>& m : members)
        if (Toggle* t = m.Get(); t && t->isOn) {
            t->isOn = false;
            t->UpdateVisuals();
        }
}

void SelectionGroup::Join(Toggle& toggle) {
    for (const Ref<Toggle>& m : members)
        if (m.Get() == &toggle) return;
    members.erase(std::remove_if(members.begin(), members.end(), [](const Ref<Toggle>& m) { return !m; }),
                  members.end());
    members.emplace_back(&toggle);
}

void SelectionGroup::Leave(Toggle& toggle) {
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](const Ref<Toggle>& m) { return !m || m.Get() == &toggle; }),
                  members.end());
}

IRONHULL_REGISTER_COMPONENT(SelectionGroup);

} // namespace engine
