/*
 * Places units and debris in the world from the object pools and keeps the list of spawn points.
 * SetPool starts a routine that spreads its units over time, while SetDebris places all its pieces
 * in one call; both find their pool through PoolOf. Spawn points are appended, looked up by index
 * and cleared together. The remaining methods pick a position around the player and shuffle
 * spawners.
 */
#include <utility>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"

#include "game/core/effects/Debris.h"
#include "game/core/pools/PoolManager.h"
#include "game/core/waves/Spawner.h"

namespace game {

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] { Manager::spawnPoint.clear(); }), true);

glm::quat TurnAboutY(float degrees) {
    return engine::math::AngleAxis(degrees, glm::vec3(0.f, 1.f, 0.f));
}

// Null for a number outside the pool array or when the pool root cannot be made, so callers skip
// the spawn. The range check must come before Get, which is handed the kind as it is.
TemplatePool* PoolOf(Pool kind) {
    const auto i = static_cast<int32_t>(kind);
    if (i < 0 || i >= PoolManager::kCount) return nullptr;
    PoolManager* root = Manager::GetPool();
    return root ? &root->Get(kind) : nullptr;
}

} // namespace

void Manager::AddSpawnPoint(bool isGroup, int groupNum, int rangeFromUser) {
    (void)kStaticsRegistered;
    // Burrowers add theirs as they come up in play: the room is taken with the first.
    spawnPoint.reserve(256);
    spawnPoint.emplace_back(isGroup, groupNum, rangeFromUser);
}

// All three conditions must hold, and the first match wins if there are duplicates. The index is
// good only until ClearSpawnPoint; -1 means no such group.
int Manager::GetSameGroupSpawnPointIndex(int groupNum, int rangeFromUser) {
    for (size_t i = 0; i < spawnPoint.size(); ++i) {
        const SpawnPoint& p = spawnPoint[i];
        if (p.isGroup && p.groupNum == groupNum && p.rangeFromUser == rangeFromUser)
            return static_cast<int>(i);
    }
    return -1;
}

void Manager::ClearSpawnPoint() {
    spawnPoint.clear();
}

glm::vec3 Manager::GetSpawnPosFromUser(int radius) const {
    const float a = static_cast<float>(engine::Random::Int(0, 360));
    // The point lies on the circle, not inside it: radius 50 at angle 0 gives the offset (0, 0,
    // 50), and other angles turn that vector about the y axis.
    const glm::vec3 offset = GetVectorRotatedAlongY(glm::vec3(0.f, 0.f, 1.f) * static_cast<float>(radius), a);
    // Without a tank (it is made with the scene, so only in tests) the points are laid around the origin.
    const Entity* tankUnit = user.Get();
    const glm::vec3 from = tankUnit && tankUnit->t ? tankUnit->t->Position() : glm::vec3(0.f);
    const glm::vec3 pos = from + offset;
    return HitPointSafePos(RaycastGround(pos), pos);
}

void Manager::SetPool(Pool poolNum, int count, glm::vec3 startPos, int spacing) {
    StartRoutine(SetPoolRoutine(poolNum, count, startPos, spacing));
    // Runs right after the routine is started, not when it finishes, so units may still be due to
    // appear.
    if (Manager* mgr = m.Get()) mgr->CheckEnemy();
}

engine::Routine Manager::SetPoolRoutine(Pool poolNum, int count, glm::vec3 startPos, int spacing) {
    for (int i = 0; i < count; ++i) {
        const glm::vec3 position = startPos + GetRandomPos(static_cast<float>(spacing));
        const glm::quat rotation = TurnAboutY(static_cast<float>(engine::Random::Int(0, 360)));
        // The pool is looked up again on each pass because it may have gone during the wait.
        if (TemplatePool* pool = PoolOf(poolNum)) pool->Spawn(position, rotation);
        // Ten units take between 1 and 5 seconds in all, as the wait follows the last one too.
        co_await engine::Seconds(engine::Random::Float(0.1f, 0.5f));
    }
}

void Manager::SetDebris(int count, glm::vec3 startPos, int spacing) {
    for (int i = 0; i < count; ++i) {
        const glm::vec3 position = startPos + GetRandomPos(static_cast<float>(spacing));
        // Drawn in separate statements because C++ leaves the order of evaluation of function
        // arguments open, and the random sequence would depend on it.
        const float x = static_cast<float>(engine::Random::Int(0, 360));
        const float y = static_cast<float>(engine::Random::Int(0, 360));
        const float z = static_cast<float>(engine::Random::Int(0, 360));
        const glm::quat rotation = engine::math::Euler(x, y, z);
        if (TemplatePool* pool = PoolOf(Pool::Debris))
            if (Debris* piece = ComponentOf<Debris>(pool->Spawn(position, rotation))) piece->Init();
    }
}

// Shuffles in place while static spawners keep their index. With [A, S, B] and S static, i = 0 and
// j = 1 changes nothing, while i = 0 and j = 2 gives [B, S, A].
void Manager::RandomizeSpawnerOrder(std::vector<engine::Ref<Spawner>>& spawner) {
    const int n = static_cast<int>(spawner.size());
    // An empty reference counts as not static, so it may be moved.
    auto isStatic = [](const engine::Ref<Spawner>& s) { return s && s->isStatic; };
    for (int i = 0; i < n; ++i) {
        const int j = engine::Random::Int(0, n);
        if (isStatic(spawner[static_cast<size_t>(i)]) || isStatic(spawner[static_cast<size_t>(j)])) continue;
        std::swap(spawner[static_cast<size_t>(i)], spawner[static_cast<size_t>(j)]);
    }
}

int Manager::GetBugHoleSize(BugPool) const {
    return 1;
}

} // namespace game
