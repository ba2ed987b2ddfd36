#include "game/core/pools/PoolMemory.h"

#include <cstddef>
#include <initializer_list>

#include "engine/core/BlockRecycler.h"
#include "engine/physics/BulletMemory.h"
#include "engine/render/ParticleSystem.h"

namespace game {

namespace {

struct Blocks {
    std::size_t bytes;
    std::size_t count;
};

// The most blocks of each size any level held at once (all 100 levels, bot seeds 1 to 3, the
// recyclers' counts at the end of each run), with a quarter more for play that goes on longer.
void Reserve(engine::BlockRecycler& recycler, std::initializer_list<Blocks> peaks) {
    for (const Blocks& b : peaks) recycler.Reserve(b.bytes, b.count + b.count / 4);
}

} // namespace

void ReservePoolMemory() {
    Reserve(engine::ObjectBlocks(), {{448, 3240}});
    Reserve(engine::ComponentBlocks(), {{64, 256},
                                        {128, 1792},
                                        {192, 2125},
                                        {256, 640},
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
    Reserve(engine::FrameBlocks(), {{64, 256}, {128, 384}, {192, 85}, {256, 64}});
    // The most particle systems alive at once in any run was 57 (all of them with the default room).
    engine::ParticleSystem::KeepSpareBuffers(57 + 57 / 4, engine::ParticleSystem::kDefaultMaxParticles);
    Reserve(engine::BulletBlocks(), {{64, 256}, {128, 640}, {192, 85}, {320, 51}, {576, 28}, {1088, 15}});
}

} // namespace game
