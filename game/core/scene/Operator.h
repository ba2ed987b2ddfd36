#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// The radio operator's voice: one-shot lines on its own source, overlapping whatever it is already
// saying.
class Operator : public engine::Component {
public:
    // The voice lines by slot, as the template lists them.
    enum Slot : int {
        kActivitiesDetected = 0,
        kDetectingActivities = 1,
        kHostilesFound = 2,
        kHull35Intact = 3,
        kHull70Intact = 4,
        kIncoming = 5,
        kSir = 6,
        kWarning = 7,
        kSlotCount = 8,
    };

    void OnCreate() override;

    // One of the wave announcements: activities detected, detecting activities, hostiles found or
    // incoming.
    void RandomIncoming();
    void Hull70Intact();
    void Hull35Intact();
    void Sir();
    void Warning();

    // ---- Fields, in declared order ----
    // The voice's source; the one on the operator's object when the template names none.
    engine::Ref<engine::AudioSource> aud;
    // Clip names, one voice line per slot.
    std::vector<std::string> clip;

private:
    void PlaySlot(int slot);
};

} // namespace game
