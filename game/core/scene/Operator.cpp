/*
 * Plays the operator's voice lines through one audio source. The public methods each choose a slot
 * and hand it to PlaySlot, which looks up the clip name and plays it as a one-shot. OnCreate has
 * to settle the source first, because PlaySlot stays silent without one.
 */
#include "game/core/scene/Operator.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/settings/Option.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Operator, [](Operator& c, FieldReader& f) { f("aud", c.aud)("clip", c.clip); });

void Operator::OnCreate() {
    if (!aud) aud = GetComponent<engine::AudioSource>();
    Option::AddAudSF(aud);
}

void Operator::RandomIncoming() {
    static constexpr int kIncomingSlots[] = {kActivitiesDetected, kDetectingActivities, kHostilesFound,
                                             kIncoming};
    // The upper bound of Int is exclusive, so 0 to 3 index the four entries: a draw of 3 gives
    // kIncoming, which is slot 5.
    PlaySlot(kIncomingSlots[engine::Random::Int(0, 4)]);
}

void Operator::Hull70Intact() {
    PlaySlot(kHull70Intact);
}
void Operator::Hull35Intact() {
    PlaySlot(kHull35Intact);
}
void Operator::Sir() {
    PlaySlot(kSir);
}
void Operator::Warning() {
    PlaySlot(kWarning);
}

void Operator::PlaySlot(int slot) {
    engine::AudioSource* source = aud.Get();
    // A template with fewer lines simply has nothing to say for the missing ones.
    if (!source || slot < 0 || slot >= static_cast<int>(clip.size())) return;
    source->PlayOneShot(engine::AudioClip::Get(clip[static_cast<size_t>(slot)]));
}

} // namespace game
