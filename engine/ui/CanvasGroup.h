#pragma once

#include "engine/core/Component.h"

namespace engine {

// Fades and locks a whole branch of a screen: its alpha multiplies every image and text below it,
// and with `interactable` off no control below it takes pointers. Screen animations fade through it.
class CanvasGroup : public Component {
public:
    float alpha = 1.f;
    bool interactable = true;
};

} // namespace engine
