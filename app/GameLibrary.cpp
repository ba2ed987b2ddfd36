// The game library always has this one object file, so it links the same way before and after the
// game's own folders fill up.
namespace game {
const char* LibraryName() { return "ironhull"; }
} // namespace game
