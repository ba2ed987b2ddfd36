#pragma once

#include <string_view>

namespace game {

// The address of a save key, the save file's prefix then `key` then `suffix`, written into one kept
// string: valid until the next call. Keys are asked for in play (a kind's brief on every spawn of it,
// the points and scores at a level's end), and that should not cost a heap call each time.
std::string_view SaveAddress(std::string_view key, std::string_view suffix = {});

} // namespace game
