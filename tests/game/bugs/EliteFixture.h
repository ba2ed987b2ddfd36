#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/units/Entity.h"
#include "game/core/units/Weakspot.h"
#include "game/player/Satelite.h"
#include "game/player/Tank.h"
#include "tests/game/player/TankFixture.h"

namespace test {

// A level with the game's own tank, pools and elite templates on flat ground. The tank's gun is kept
// quiet (the tests hit the elites themselves), and the elites stand where a test puts them.
class EliteFixture : public TankFixture {
protected:
    void SetUp() override {
        TankFixture::SetUp();
        FlatGround();
        StartLevel();
        tank()->shotInterval = 1e9f;
    }

    // An elite from its pool at `at`, standing on the ground and set on the tank, in no state yet.
    template <class Kind> Kind* Elite(game::Pool kind, glm::vec3 at) {
        engine::Object* o = game::Manager::GetPool()->Get(kind).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
        Kind* k = o ? o->GetComponent<Kind>() : nullptr;
        if (k) k->entity->isGrounded = true;
        return k;
    }
    // Out of the ground in front of the tank, `distance` away along the view's right.
    template <class Kind> Kind* EliteBeside(game::Pool kind, float distance) {
        return Elite<Kind>(kind, hull()->t->Position() + ViewRight() * distance);
    }

    static void DestroyWeakSpots(game::Entity* e, size_t leave = 0) {
        for (size_t i = leave; i < e->weakSpot.size(); ++i)
            if (game::Weakspot* w = e->weakSpot[i].Get()) e->DamageWeakspots(w->t->Position(), 1e6f, 0.1f);
    }
    static void Hit(game::Entity* e, glm::vec3 origin = glm::vec3(0.f), float damage = 10.f) {
        e->Damaged(nullptr, damage, e->CenterPosition(), glm::vec3(0.f), origin, false);
    }
    static int FramesUntil(const std::function<bool()>& holds, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (holds()) return i;
        }
        return -1;
    }
};

} // namespace test
