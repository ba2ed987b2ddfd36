#pragma once

#include <string>
#include <vector>

namespace engine {
class Component;
}

namespace game {

// The load-time check of a creature's clips: every clip its state machine plays by name must be in
// the ClipPlayer on its own object, and those its states wait on to end must play once. Empty when
// all is well, else the message naming the first clip at fault.
std::string CheckCreatureClips(const std::vector<const engine::Component*>& siblings,
                               const std::vector<std::string>& needed,
                               const std::vector<std::string>& playOnce = {});

} // namespace game
