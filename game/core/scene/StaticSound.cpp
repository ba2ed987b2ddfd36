/*
 * Keeps its object across scene loads and puts its audio source in the effects group before
 * playing, so it starts at that volume.
 */
#include "game/core/scene/StaticSound.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/settings/Option.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(StaticSound);

void StaticSound::OnCreate() {
    engine::World::Keep(&GetObject());
    engine::AudioSource* aud = GetComponent<engine::AudioSource>();
    Option::AddAudSF(aud);
    if (aud) aud->Play();
}

} // namespace game
