#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Toggle;

// Keeps at most one of its toggles on: the level buttons of the level select.
class SelectionGroup : public Component {
public:
    // The toggle that is on, or null.
    Toggle* Selected() const;
    // Turns `toggle` on and every other member off. Only `toggle` is notified, and only when it was
    // off; selecting the selected one changes nothing.
    void Select(Toggle& toggle);
    void Clear();

    const std::vector<Ref<Toggle>>& Members() const { return members; }

private:
    friend class Toggle;
    void Join(Toggle& toggle);
    void Leave(Toggle& toggle);
    std::vector<Ref<Toggle>> members;
};

} // namespace engine
