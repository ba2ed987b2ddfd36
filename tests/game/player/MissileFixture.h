#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "game/core/pools/PoolManager.h"
#include "game/player/AntiMissile.h"
#include "game/player/Missile.h"
#include "tests/game/player/TankFixture.h"

namespace test {

// A level with the game's own tank on flat ground and a small pirate launcher of the tests' own, so
// that enemy missiles can be fired before any pirate machine exists. The tank's own salvos are held
// back so that only the missiles a test launches fly.
class MissileFixture : public TankFixture {
protected:
    void SetUp() override {
        TankFixture::SetUp();
        WriteTemplate("Test Launcher", R"({
          "name": "Test Launcher", "layer": "Pirate",
          "components": [ { "type": "Entity", "faction": "Pirate", "entityClass": 20, "maxHp": 50, "curHp": 50 } ]
        })");
    }

    void Level() {
        FlatGround();
        StartLevel();
        tank()->stopMissile = true;
        // Standing still, so that distances to the turrets stay as a test sets them.
        tank()->moveSpeed = 0.f;
        Frames(1);
    }

    game::AntiMissile* Turret(size_t i = 0) const {
        std::vector<game::AntiMissile*> all = Turrets();
        return i < all.size() ? all[i] : nullptr;
    }
    static std::vector<game::AntiMissile*> Turrets() {
        std::vector<game::AntiMissile*> out;
        for (engine::Object* o : engine::World::AllObjects())
            if (auto* a = o->GetComponent<game::AntiMissile>(); a && !o->IsDestroyed()) out.push_back(a);
        return out;
    }
    // A missile that hangs where it is put: only the turrets act on it.
    game::Missile* Hanging(glm::vec3 offsetFromTank, game::Entity* launcher = nullptr) {
        if (!launcher)
            launcher = Launcher(tank()->t->Position() + offsetFromTank + glm::vec3(0.f, 50.f, 0.f));
        // Nose towards the tank, as a launch would have it: turning round on the spot it could dip its
        // nose into the ground.
        const glm::vec3 from = tank()->t->Position() + offsetFromTank;
        game::Missile* m = Launch(launcher, hull(), from, hull()->CenterPosition() - from, false);
        if (m) m->speed = 0;
        return m;
    }

    static game::Entity* Launcher(glm::vec3 at) {
        engine::Object* o = engine::Resources::Instantiate("Test Launcher", at, engine::math::Identity());
        return o ? o->GetComponent<game::Entity>() : nullptr;
    }

    // A missile from the shipped template at `from`, its nose along `direction`, handed over as the
    // launchers of the game do.
    static game::Missile* Launch(game::Entity* launcher, game::Entity* target, glm::vec3 from,
                                 glm::vec3 direction, bool keepTracking, int rayCheckRange = 14,
                                 float activeDelay = 0.f) {
        auto source = game::Manager::pool->missile.GetObject();
        if (!source) return nullptr;
        engine::Object* made =
            engine::Resources::Instantiate(*source, from, engine::math::LookRotation(direction));
        game::Missile* missile = game::Manager::ComponentOf<game::Missile>(made);
        if (missile) missile->Init(target, launcher, keepTracking, activeDelay, rayCheckRange);
        return missile;
    }

    // The active instances of a pooled explosion.
    static int ActiveNamed(const std::string& name) {
        int n = 0;
        for (engine::Object* o : engine::World::AllObjects())
            if (o->Name() == name && o->ActiveInHierarchy() && !o->IsDestroyed()) ++n;
        return n;
    }
    static int Explosions() { return ActiveNamed("MissileExplosion(Clone)"); }
};

} // namespace test
