#pragma once

namespace engine {

// A clip of a ClipPlayer found once by name, for callers that play it often: its place among the
// player's clips. Empty when there was no clip of that name.
struct ClipId {
    int index = -1;
    explicit operator bool() const { return index >= 0; }
};

} // namespace engine
