/*
 * Checks that a ClipPlayer among the given components holds the clips a creature needs, returning
 * the first problem as text, or an empty string when none is found.
 */
#include "game/bugs/ClipCheck.h"

#include "engine/animation/ClipPlayer.h"

namespace game {

std::string CheckCreatureClips(const std::vector<const engine::Component*>& siblings,
                               const std::vector<std::string>& needed, const std::vector<std::string>& playOnce) {
    const engine::ClipPlayer* player = nullptr;
    // The first match wins; after a full pass without one, the last failed cast leaves `player`
    // null.
    for (const engine::Component* c : siblings)
        if ((player = dynamic_cast<const engine::ClipPlayer*>(c))) break;
    if (!player) return "needs a ClipPlayer on its own object for its clips";
    for (const std::string& name : needed)
        if (!player->HasClip(name)) return "its ClipPlayer has no clip \"" + name + "\"";
    // Only these names must not loop; a clip listed just in `needed` may.
    for (const std::string& name : playOnce) {
        const engine::AnimationClip* clip = player->Find(name);
        if (!clip) return "its ClipPlayer has no clip \"" + name + "\"";
        if (clip->isLooping) return "clip \"" + name + "\" must play once, not loop";
    }
    return {};
}

} // namespace game
