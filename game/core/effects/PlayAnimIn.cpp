/*
 * Waits the set number of seconds in a routine, then enables the clip player.
 */
#include "game/core/effects/PlayAnimIn.h"

#include "engine/animation/ClipPlayer.h"
#include "engine/core/Object.h"
#include "engine/resources/ComponentRegistry.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(PlayAnimIn, [](PlayAnimIn& c, FieldReader& f) { f("second", c.second); });

void PlayAnimIn::OnStart() {
    StartRoutine(Process());
}

engine::Routine PlayAnimIn::Process() {
    co_await engine::Seconds(second);
    // Looked up after the wait; an object without a player is left unchanged.
    if (engine::ClipPlayer* player = GetComponent<engine::ClipPlayer>()) player->SetEnabled(true);
}

} // namespace game
