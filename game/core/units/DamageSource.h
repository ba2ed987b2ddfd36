#pragma once

namespace game {

// Which of the player's weapons is dealing the damage under way. The weapons mark the span of their
// hits with a Scope; tools that report how a level went read it to say what each kill was owed to.
// The game itself never branches on it.
enum class DamageSource { Other, Gun, Missiles, Strike };

class DamageSourceScope {
public:
    explicit DamageSourceScope(DamageSource source) : previous(current) { current = source; }
    ~DamageSourceScope() { current = previous; }
    DamageSourceScope(const DamageSourceScope&) = delete;
    DamageSourceScope& operator=(const DamageSourceScope&) = delete;

    // Other outside every weapon's hit.
    static DamageSource Current() { return current; }

private:
    static inline DamageSource current = DamageSource::Other;
    DamageSource previous;
};

} // namespace game
