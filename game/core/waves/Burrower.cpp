/*
 * Runs a burrow wave as a set of overlapping routines. Process waits for the start signal, then
 * starts one Setup per group without waiting for the group before. Each Setup brings up its
 * creatures one by one, and all of them share the hole list and the single rayHit, so anything
 * read after a co_await may have been changed by another group. The Setup that finds every group
 * done removes the whole wave.
 */
#include "game/core/waves/Burrower.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "game/core/waves/Burrowee.h"
#include "game/core/units/Entity.h"
#include "game/core/manager/Manager.h"
#include "game/core/pools/PoolManager.h"
#include "game/player/ThirdPersonCamera.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(Burrower, [](Burrower& c, FieldReader& f) { f("startOnAwake", c.startOnAwake); });

namespace {

const glm::vec4 kRed(1.f, 0.f, 0.f, 1.f);
const glm::vec3 kForward(0.f, 0.f, 1.f);
constexpr float kOriginTolerance = 1e-3f;

} // namespace

void Burrower::OnCreate() {
    const glm::vec3 p = GetNode().Position();
    // Only x and z are checked, since OnStart moves the height to the ground anyway. An x of
    // 0.0005 passes, one of 0.01 is refused. The refusal itself is carried out in Process, once
    // the wave is started.
    if (std::abs(p.x) > kOriginTolerance || std::abs(p.z) > kOriginTolerance) {
        isMisplaced = true;
        engine::Log::Write("engine: data error: " + GetObject().Name() +
                           ": a burrow spawner must stand at x = z = 0, its holes would shift away from "
                           "the tank; it is refused");
    }
}

void Burrower::OnStart() {
    t = &GetNode();
    const glm::vec3 p = t->Position();
    if (const Manager* mgr = Manager::m.Get())
        t->SetPosition(mgr->HitPointSafePos(Manager::RaycastGround(p), p));
    // A burrower comes with every wave group: the search list keeps its memory for the next one.
    engine::ScratchVector<Burrowee*> found;
    GetObject().GetComponentsInChildren<Burrowee>(*found);
    burrowee.assign(found->begin(), found->end());
    StartRoutine(Process());
}

engine::Routine Burrower::Process() {
    // The flag is polled, so a start signal is noticed up to about a second after Spawner::Spawn
    // sets it.
    while (!startOnAwake)
        co_await engine::Seconds(1.f);
    if (isMisplaced) {
        // A refused burrower brings nothing up; its wave goes at once, so the level does not wait on it.
        DestroyThis();
        co_return;
    }
    // Listed before the first group starts and taken off in DestroyThis, so the pauses between
    // creatures count as part of the wave.
    if (Manager* mgr = Manager::m.Get()) mgr->burrowerActive.emplace_back(this);
    // The groups start 0.5 to 2.5 seconds apart but run side by side: a long group does not hold
    // back the next.
    for (size_t j = 0; j < burrowee.size(); ++j) {
        StartRoutine(Setup(static_cast<int>(j)));
        co_await engine::Seconds(engine::Random::Float(0.5f, 2.5f));
    }
}

engine::Routine Burrower::Setup(int j) {
    Burrowee* group = burrowee[static_cast<size_t>(j)].Get();
    if (!group) co_return;
    // The settings are copied because the loop below suspends, and the group may be gone when it
    // resumes.
    const int count = group->count;
    const int spacing = group->spacing;
    const BugPool kind = group->pool;
    const glm::vec2 interval = group->interval;

    // The record has to be added before the lookup, so that the first group of a shared number can
    // find its own point. A negative index means there is no shared point, and the group draws one
    // for itself.
    Manager::AddSpawnPoint(group->isGroup, group->groupNum, group->rangeFromUser);
    glm::vec3 p(0.f);
    const int shared = Manager::GetSameGroupSpawnPointIndex(group->groupNum, group->rangeFromUser);
    if (shared >= 0)
        p = Manager::spawnPoint[static_cast<size_t>(shared)].point;
    else if (const Manager* mgr = Manager::m.Get())
        p = mgr->GetSpawnPosFromUser(group->rangeFromUser);
    Manager::SetRadarCircle(kRed, t->Position() + p, 0.75f, 8.5f, 20, 1.f, nullptr, false);

    // The count is of attempts, not of creatures: when the entity limit is reached or the pool
    // gives nothing, the turn is used up all the same, and a new hole may already have been dug
    // for it.
    for (int i = 0; i < count; ++i) {
        // The upper bound of Random::Int is excluded, so the roll is 0 to 99, and 0 to 80 lead to
        // a search.
        const bool isLookingForHole = engine::Random::Int(0, 100) < kReuseChance;
        Manager* mgr = Manager::m.Get();
        const int wanted = mgr ? mgr->GetBugHoleSize(kind) : 1;
        const glm::vec3 d =
            Manager::GetVectorRotatedAlongY(kForward, static_cast<float>(engine::Random::Int(0, 360)));
        std::optional<BurrowHole> found;
        if (isLookingForHole) found = FindHole(wanted);
        const BurrowHole h = found ? *found : NewHole(wanted, p, spacing);
        // The rim lies two hole sizes from the centre: a hole of size 3 puts it 6 units away in
        // direction d.
        const glm::vec3 rim = h.pos + d * static_cast<float>(h.size) * 2.f;
        // Generate reads rayHit, so it must be set first, with no co_await between here and the
        // crawl callback; otherwise another group's Setup could overwrite it.
        rayHit = Manager::RaycastGround(rim);
        if (mgr && mgr->CanAddEntity())
            if (engine::Object* creature = Generate(h.pos, j))
                if (Entity* e = Manager::ComponentOf<Entity>(creature); e && e->onCrawlEnter)
                    e->onCrawlEnter(h.pos, rayHit, rim);
        if (Manager* now = Manager::m.Get()) now->CheckEnemy();
        co_await engine::Seconds(engine::Random::Float(interval.x, interval.y));
    }

    // Looked up again after the pauses. A group is marked only after its last creature's pause,
    // and groups not yet started still count as open, so the wave cannot be removed early.
    if (Burrowee* g = burrowee[static_cast<size_t>(j)].Get()) g->done = true;
    if (Done()) DestroyThis();
}

BurrowHole Burrower::NewHole(int holeSize, glm::vec3 p, int spacing) {
    const glm::vec3 q = GetRandomNewPos(p, spacing);
    BurrowHole h;
    // Holes are removed by id because their positions in the list shift as older ones are erased.
    h.id = nextHoleId++;
    h.size = holeSize;
    const Manager* mgr = Manager::m.Get();
    h.pos = mgr ? mgr->HitPointSafePos(Manager::RaycastGround(q), q) : q;
    hole.push_back(h);
    StartRoutine(DeleteHoleIn(h.id, kHoleLifetime));
    if (mgr && !mgr->hideBurrow)
        if (ThirdPersonCamera* camera = mgr->thirdPersonCamera.Get()) camera->SetSplashShake(h.pos, 1250, 50);
    return h;
}

glm::vec3 Burrower::GetRandomNewPos(glm::vec3 p, int spacing) {
    const glm::vec3 bearing =
        Manager::GetVectorRotated(kForward, static_cast<float>(engine::Random::Int(0, 360)));
    // Whole units with the upper bound excluded: a spacing of 12 gives 0 to 11. Every distance is
    // equally likely, so holes gather more densely towards the spawn point.
    const float distance = static_cast<float>(engine::Random::Int(0, spacing));
    return t->Position() + p + bearing * distance;
}

std::optional<BurrowHole> Burrower::FindHole(int holeSize) {
    int candidates = 0;
    for (const BurrowHole& h : hole)
        if (h.size >= holeSize) ++candidates;
    if (candidates == 0) return std::nullopt;
    // The pick counts through the fitting holes only, as the size test comes first and smaller
    // holes leave it untouched. With sizes 1, 3, 2, 3 and a wanted size of 2 there are three
    // candidates, and a pick of 1 returns the hole of size 2.
    int pick = engine::Random::Int(0, candidates);
    for (const BurrowHole& h : hole)
        if (h.size >= holeSize && pick-- == 0) return h;
    return std::nullopt;
}

engine::Routine Burrower::DeleteHoleIn(int id, int seconds) {
    co_await engine::Seconds(static_cast<float>(seconds));
    DeleteHole(id);
}

void Burrower::DeleteHole(int id) {
    for (auto it = hole.begin(); it != hole.end(); ++it)
        if (it->id == id) {
            // Erasing invalidates the iterator, so the search ends here. An id that is no longer
            // listed is simply ignored.
            hole.erase(it);
            return;
        }
}

engine::Object* Burrower::Generate(glm::vec3 center, int j) {
    const Burrowee* group = burrowee[static_cast<size_t>(j)].Get();
    const Manager* mgr = Manager::m.Get();
    PoolManager* pools = Manager::GetPool();
    if (!group || !mgr || !pools) return nullptr;
    // The start point is taken from the rim hit in rayHit, not from under the hole's centre, and
    // then lowered by the kind's depth.
    const glm::vec3 at =
        mgr->HitPointSafePos(rayHit, center) - glm::vec3(0.f, static_cast<float>(DeepHeight(j)), 0.f);
    return pools->Get(ToPool(group->pool)).Spawn(at, glm::quat(1.f, 0.f, 0.f, 0.f));
}

int Burrower::DeepHeight(int j) {
    const Burrowee* group = burrowee[static_cast<size_t>(j)].Get();
    // A missing group is treated as a Pawn, which has no case of its own and takes the default of
    // 50 to 149.
    switch (group ? group->pool : BugPool::Pawn) {
    case BugPool::Scarab:
        return engine::Random::Int(35, 60);
    case BugPool::Queen:
        return 300;
    case BugPool::Titan:
        return 240;
    case BugPool::Karkinus:
    case BugPool::Tyranopode:
    case BugPool::Tuauk:
    case BugPool::Scorpid:
    case BugPool::Kraken:
        return 200;
    case BugPool::Deinolithe:
        // Generate subtracts the depth, so a negative one raises the creature: with the ground at
        // 10 it starts at 1210.
        return -1200;
    default:
        return engine::Random::Int(50, 150);
    }
}

bool Burrower::Done() const {
    // A group that no longer exists counts as done, so it cannot hold up the wave.
    for (const engine::Ref<Burrowee>& g : burrowee)
        if (g && !g->done) return false;
    return true;
}

void Burrower::DestroyThis() {
    hole.clear();
    if (Manager* mgr = Manager::m.Get()) mgr->RemoveBurrowerActive(this);
    // Spawn points are kept statically on Manager; left in place, they could be found by a later
    // wave's groups with the same number and range.
    Manager::ClearSpawnPoint();
    // A burrower at the root of a host wave's template has no wave object above it: nothing to take.
    if (engine::Node* parent = GetNode().Parent()) engine::World::Destroy(&parent->GetObject());
}

} // namespace game
