#include "game/core/pools/PoolMemory.h"

#include <cstddef>
#include <initializer_list>

#include "engine/animation/ClipPlayer.h"
#include "engine/core/BlockRecycler.h"
#include "engine/core/World.h"
#include "engine/core/ScratchVector.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/CollisionWorld.h"
#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiSystem.h"
#include "game/player/Satelite.h"

namespace game {

class Burrowee;
class InstantSpawnee;

namespace {

struct Blocks {
    std::size_t bytes;
    std::size_t count;
};

// A quarter more than the most measured, for play that goes on longer.
constexpr std::size_t WithRoom(std::size_t peak) { return peak + peak / 4; }

// The most blocks of each size any level held at once (all 100 levels, bot seeds 1 to 3, the
// recyclers' counts at the end of each run).
void Reserve(engine::BlockRecycler& recycler, std::initializer_list<Blocks> peaks) {
    for (const Blocks& b : peaks) recycler.Reserve(b.bytes, WithRoom(b.count));
}

// The most entries each of the engine's own lists held at once in any of the same runs (counted where
// each list grows; for the renderer's, at its sign-ins).
void ReserveLists() {
    // The longest of the object lists that trade places was a subtree of 147 objects (batches: 63, a
    // frame's destroyed objects: 28), with a stack of 48 nodes: the subtree walk's own room (192, 64)
    // covers them. Walks in use at once: 4.
    engine::World::ReserveLists({.objects = WithRoom(3209),
                                 .handles = WithRoom(6264),
                                 .updates = WithRoom(132),
                                 .lates = WithRoom(131),
                                 .guis = WithRoom(3),
                                 .starting = WithRoom(14),
                                 .moved = WithRoom(47),
                                 .routines = WithRoom(139),
                                 .walk = 192,
                                 .walks = WithRoom(4),
                                 .walkStack = 64});
    engine::Renderer::ReserveSignIns({.meshRenderers = WithRoom(1804),
                                      .lights = WithRoom(20),
                                      .lines = WithRoom(39),
                                      .trails = WithRoom(24),
                                      .particleSystems = WithRoom(71)});
    // Players at once, and the most joints one of them moves.
    engine::ClipPlayer::ReservePlayers(WithRoom(81), WithRoom(14));
    // Instances remembered with their template at once (destroyed ones until the table's next sweep).
    engine::Resources::ReserveInstances(WithRoom(650));
    // Colliders at once (100/1).
    engine::Physics::Shapes().ReserveColliders(WithRoom(144));
    // Objects laid out under the canvases at once, and root canvases.
    engine::UiSystem::ReserveLayout(WithRoom(63), WithRoom(4));
    Satelite::KeepRoom();
    // Lists of a wave's parts collected when it starts in mid-level (the walk's own room is enough).
    engine::ScratchVector<InstantSpawnee*>::Keep(1, 0);
    engine::ScratchVector<Burrowee*>::Keep(1, 0);
}

} // namespace

void ReservePoolMemory() {
    Reserve(engine::ObjectBlocks(), {{448, 3240}});
    // Peaks measured while the component's own part was 56 bytes. The kinds that take a size less at 48 are
    // counted in both sizes: the canvases and the GUI's few singletons (fewer than 100 at once), the height
    // fields (among the 144 colliders), the clip players (81 at once) and the asteroids (among the 102 of
    // their former size).
    Reserve(engine::ComponentBlocks(), {{64, 256 + 100},
                                        {128, 1792 + 144},
                                        {192, 2125 + 81},
                                        {256, 640 + 102},
                                        {320, 102},
                                        {384, 42},
                                        {448, 36},
                                        {576, 28},
                                        {704, 115},
                                        {896, 144}});
    Reserve(engine::ListBlocks(), {{64, 6912},
                                   {128, 640},
                                   {192, 85},
                                   {256, 64},
                                   {320, 51},
                                   {384, 126},
                                   {448, 36},
                                   {512, 32},
                                   {576, 28},
                                   {640, 25},
                                   {768, 21},
                                   {832, 76},
                                   {896, 18},
                                   {960, 17},
                                   {1024, 16},
                                   {1216, 13},
                                   {1664, 45}});
    // The collision world's table of colliders: 257 buckets of 8 bytes once it holds more than 127 (the
    // most colliders at once is 144, in 100/1), made in play when a wave brings the 128th.
    engine::ListBlocks().Reserve(257 * sizeof(void*), 1);
    Reserve(engine::FrameBlocks(), {{64, 256}, {128, 384}, {192, 85}, {256, 64}});
    // The most particle systems alive at once in any run was 57 (all of them with the default room).
    engine::ParticleSystem::KeepSpareBuffers(57 + 57 / 4, engine::ParticleSystem::kDefaultMaxParticles);
    Reserve(engine::BulletBlocks(), {{64, 256}, {128, 640}, {192, 85}, {320, 51}, {576, 28}, {1088, 15}});
    ReserveLists();
}

} // namespace game
