#include "game/core/terrain/TerrainManager.h"

#include <cmath>
#include <cstdint>
#include <future>
#include <system_error>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialFields.h"
#include "engine/render/Mesh.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/ObjectData.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneData.h"
#include "engine/resources/Template.h"
#include "game/core/manager/Manager.h"
#include "game/core/terrain/TerrainBehavior.h"
#include "game/player/Tank.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(TerrainManager, [](TerrainManager& c, FieldReader& f) {
    f("mat", c.mat)("behaviorObject", c.behaviorObject)("terrainObject", c.terrainObject);
    f("nearMultiplier", c.nearMultiplier)("farMultiplier", c.farMultiplier)("terrainsize", c.terrainsize);
    f("range", c.range)("heightMultiplier", c.heightMultiplier);
});

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] { TerrainManager::reference.Reset(); }), true);

constexpr float kPi = 3.14159265f;
// Cells along each edge of a relief mesh: a vertex every 5 units on a 200-unit tile.
constexpr int kReliefCells = 40;
constexpr int kRocksPerTile = 28;

// The meshes must come out the same in every run and must not draw from the game's generator.
struct MeshRandom {
    uint32_t state;
    float Value() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.f;
    }
    float Range(float a, float b) { return a + (b - a) * Value(); }
};

struct Wave {
    glm::vec2 frequency; // cycles across the tile
    float amplitude;
    float phase;
};

std::array<Wave, 3> WavesOf(int variant) {
    MeshRandom r{0x9E3779B9u * static_cast<uint32_t>(variant + 1)};
    std::array<Wave, 3> waves{};
    // One broad swell, one rolling band and a fine ripple: together at most about one unit high.
    const float amplitude[3] = {0.55f, 0.3f, 0.15f};
    const float lowest[3] = {1.2f, 2.5f, 5.f};
    const float highest[3] = {2.2f, 4.f, 8.f};
    for (int k = 0; k < 3; ++k) {
        const float angle = r.Range(0.f, 2.f * kPi);
        const float cycles = r.Range(lowest[k], highest[k]);
        waves[static_cast<size_t>(k)] = {glm::vec2(std::cos(angle), std::sin(angle)) * cycles, amplitude[k],
                                         r.Range(0.f, 2.f * kPi)};
    }
    return waves;
}

// 0 at the tile's edge, 1 from a fifth of the way in: the relief settles to height 0 along every edge.
float EdgeFalloff(float u) {
    const float inner = engine::math::Clamp01(std::min(u, 1.f - u) / 0.2f);
    return inner * inner * (3.f - 2.f * inner);
}

// The ground texture repeats this many times along each edge of a tile, so its finest grain is under
// a unit across: enough to see the ground slide by under the tank.
constexpr int kTextureRepeats = 4;

// One variant's relief on a tile of a given size. Its waves are drawn once: a mesh asks for its height
// five times a vertex, and drawing them again each time cost more than the height itself.
struct Relief {
    std::array<Wave, 3> waves;
    float tileSize;

    Relief(int variant, float size) : waves(WavesOf(variant)), tileSize(size) {}

    float Height(float x, float z) const {
        if (!(tileSize > 0.f)) return 0.f;
        const float u = x / tileSize + 0.5f;
        const float w = z / tileSize + 0.5f;
        float h = 0.f;
        for (const Wave& wave : waves)
            h += wave.amplitude *
                 std::sin(2.f * kPi * (wave.frequency.x * u + wave.frequency.y * w) + wave.phase);
        return h * EdgeFalloff(u) * EdgeFalloff(w);
    }

    glm::vec3 Normal(float x, float z) const {
        constexpr float e = 0.5f;
        const float dx = Height(x + e, z) - Height(x - e, z);
        const float dz = Height(x, z + e) - Height(x, z - e);
        return glm::normalize(glm::vec3(-dx, 2.f * e, -dz));
    }
};

// One patch of vertices per texture repeat, with the texture running 0 to 1 across each; the normals
// come from the relief itself, so the shading has no seam where two patches meet.
struct ReliefData {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<uint32_t> indices;
};

// Pure arithmetic on the variant and the size alone, so it may run on any thread.
ReliefData BuildReliefData(int variant, float tileSize) {
    const int patchCells = kReliefCells / kTextureRepeats;
    const float cell = tileSize / static_cast<float>(kReliefCells);
    const auto row = static_cast<uint32_t>(patchCells + 1);
    const Relief relief(variant, tileSize);
    ReliefData made;
    auto& [vertices, normals, uv, indices] = made;
    for (int pz = 0; pz < kTextureRepeats; ++pz)
        for (int px = 0; px < kTextureRepeats; ++px) {
            const auto first = static_cast<uint32_t>(vertices.size());
            for (int i = 0; i <= patchCells; ++i)
                for (int j = 0; j <= patchCells; ++j) {
                    const float x = static_cast<float>(px * patchCells + j) * cell - tileSize * 0.5f;
                    const float z = static_cast<float>(pz * patchCells + i) * cell - tileSize * 0.5f;
                    vertices.emplace_back(x, relief.Height(x, z), z);
                    normals.push_back(relief.Normal(x, z));
                    uv.emplace_back(static_cast<float>(j) / static_cast<float>(patchCells),
                                    static_cast<float>(i) / static_cast<float>(patchCells));
                }
            for (int a = 0; a < patchCells; ++a)
                for (int b = 0; b < patchCells; ++b) {
                    const uint32_t k = first + static_cast<uint32_t>(a) * row + static_cast<uint32_t>(b);
                    indices.insert(indices.end(), {k, k + row, k + 1, k + 1, k + row, k + row + 1});
                }
        }
    return made;
}

// Reliefs worked out ahead (TerrainManager::PrepareReliefs), their trees started, until a manager of
// their tile size takes them.
struct PreparedReliefs {
    float tileSize = 0.f;
    bool isMade = false;
    std::array<ReliefData, TerrainManager::kReliefCount> reliefs;
};

PreparedReliefs& Prepared() {
    static PreparedReliefs prepared;
    return prepared;
}

// The tile size of the first manager in the object tree, as its reader will take it; false when there
// is none, or when its size is written in a way only the reader should judge.
bool FindTerrainSize(const engine::ObjectData& object, int& size) {
    for (const engine::ObjectData::ComponentEntry& entry : object.components) {
        if (!entry.cls || entry.cls->type != typeid(TerrainManager)) continue;
        const auto field = entry.fields.find("terrainsize");
        if (field == entry.fields.end()) {
            size = TerrainManager::kDefaultTerrainSize;
            return true;
        }
        if (!field->is_number_integer()) return false;
        size = field->get<int>();
        return true;
    }
    for (const engine::ObjectData& child : object.children)
        if (FindTerrainSize(child, size)) return true;
    return false;
}

// A level builds its pools, its screens and its manager before it gets to its ground: the ground's
// trees, the longest wait of a level's start, are begun as the scene's build begins instead. A scene
// without ground leaves nothing prepared behind it.
const bool kPreparedAtSceneStart = (engine::Resources::OnSceneSettings([](const engine::SceneData& scene) {
                                        Prepared() = PreparedReliefs{};
                                        for (const engine::SceneData::Root& root : scene.roots) {
                                            const engine::ObjectData* object =
                                                root.placed ? &root.placed->Root() : root.object.get();
                                            int size = 0;
                                            if (object && FindTerrainSize(*object, size)) {
                                                TerrainManager::PrepareReliefs(static_cast<float>(size));
                                                return;
                                            }
                                        }
                                    }),
                                    engine::Statics::OnReset([] { Prepared() = PreparedReliefs{}; }), true);

std::shared_ptr<engine::Mesh> MakeReliefMesh(int variant, ReliefData&& d) {
    return engine::Mesh::Create(TerrainManager::ReliefMeshName(variant), std::move(d.vertices), std::move(d.uv),
                                {}, std::move(d.indices), std::move(d.normals));
}

// Low four-sided stones half sunk into the relief; they are scenery, not obstacles.
std::shared_ptr<engine::Mesh> BuildRocks(int variant, float tileSize) {
    MeshRandom r{0x85EBCA6Bu * static_cast<uint32_t>(variant + 7)};
    const Relief relief(variant, tileSize);
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    const float half = tileSize * 0.5f;
    for (int rock = 0; rock < kRocksPerTile; ++rock) {
        const float x = r.Range(-half * 0.85f, half * 0.85f);
        const float z = r.Range(-half * 0.85f, half * 0.85f);
        const float size = r.Range(0.4f, 1.7f);
        const float ground = relief.Height(x, z);
        const auto apex = static_cast<uint32_t>(vertices.size());
        vertices.emplace_back(x + r.Range(-0.3f, 0.3f) * size, ground + size * r.Range(0.5f, 0.9f),
                              z + r.Range(-0.3f, 0.3f) * size);
        const float turn = r.Range(0.f, kPi * 0.5f);
        for (int corner = 0; corner < 4; ++corner) {
            const float angle = turn + static_cast<float>(corner) * kPi * 0.5f + r.Range(-0.3f, 0.3f);
            const float reach = size * r.Range(0.7f, 1.2f);
            vertices.emplace_back(x + std::cos(angle) * reach, ground - 0.15f, z + std::sin(angle) * reach);
        }
        for (uint32_t corner = 0; corner < 4; ++corner) {
            const uint32_t here = apex + 1 + corner;
            const uint32_t next = apex + 1 + (corner + 1) % 4;
            indices.insert(indices.end(), {apex, next, here});
        }
    }
    return engine::Mesh::Create(TerrainManager::RocksMeshName(variant), std::move(vertices), {}, {},
                                std::move(indices));
}

glm::vec3 TankPosition() {
    const Tank* tank = Manager::tank.Get();
    return tank && tank->t ? tank->t->Position() : glm::vec3(0.f);
}

} // namespace

void TerrainManager::OnCreate() {
    (void)kStaticsRegistered;
    reference = this;
    SetDirectionAll();
    RegisterReliefMeshes(static_cast<float>(terrainsize));
    SetupInitialTerrain();
}

void TerrainManager::SetDirectionAll() {
    const auto s = static_cast<float>(terrainsize);
    direction = {glm::vec3(0.f, 0.f, s), glm::vec3(0.f, 0.f, -s), glm::vec3(-s, 0.f, 0.f),
                 glm::vec3(s, 0.f, 0.f), glm::vec3(-s, 0.f, s),   glm::vec3(s, 0.f, s),
                 glm::vec3(-s, 0.f, -s), glm::vec3(s, 0.f, -s)};
}

void TerrainManager::SetupInitialTerrain() {
    Add(glm::vec3(0.f), false, false);
}

TerrainBehavior* TerrainManager::Add(glm::vec3 position, bool isStatic, bool isInitial) {
    engine::Object* made = engine::Resources::Instantiate(behaviorObject, position, engine::math::Identity());
    TerrainBehavior* tile = made ? made->GetComponent<TerrainBehavior>() : nullptr;
    if (!tile) return nullptr;
    tile->manager = this;
    tile->isStatic = isStatic;
    tile->isInitial = isInitial;
    terrain.emplace_back(tile);
    return tile;
}

void TerrainManager::AddInDirection(TerrainBehavior* tile) {
    if (!tile || !tile->t) return;
    for (const glm::vec3& offset : direction) {
        const glm::vec3 p = tile->t->Position() + offset;
        bool exists = false;
        for (const engine::Ref<TerrainBehavior>& other : terrain) {
            const TerrainBehavior* o = other.Get();
            if (!o || !o->t) continue;
            const glm::vec3 d = o->t->Position() - p;
            if (glm::dot(d, d) < 100.f) {
                exists = true;
                break;
            }
        }
        if (exists) continue;
        if (TerrainBehavior* far = GetOutofSight(false))
            far->t->SetPosition(p);
        else
            Add(p, false, false);
    }
}

bool TerrainManager::Replace(TerrainBehavior* tile) {
    TerrainBehavior* far = GetOutofSight(true);
    if (!far || !tile || !tile->t) return false;
    const glm::vec3 near = tile->t->Position();
    tile->t->SetPosition(far->t->Position());
    far->t->SetPosition(near);
    // The ground arrives where the tank is heading: it must be solid at once, not at the tile's own
    // next check up to 9 s later, or rays under the tank would find nothing there.
    far->SetColliderEnabled(true);
    return true;
}

TerrainBehavior* TerrainManager::GetOutofSight(bool used) const {
    const glm::vec3 tank = TankPosition();
    const float limit =
        static_cast<float>(range) * static_cast<float>(range) * static_cast<float>(farMultiplier);
    for (const engine::Ref<TerrainBehavior>& entry : terrain) {
        TerrainBehavior* tile = entry.Get();
        if (!tile || !tile->t || tile->isStatic || tile->used != used) continue;
        const glm::vec3 d = tile->t->Position() - tank;
        if (glm::dot(d, d) > limit) return tile;
    }
    return nullptr;
}

// ---- Ground meshes ----

std::string TerrainManager::ReliefMeshName(int variant) {
    return "Ground Relief " + std::to_string(variant + 1);
}

std::string TerrainManager::RocksMeshName(int variant) {
    return "Ground Rocks " + std::to_string(variant + 1);
}

float TerrainManager::ReliefHeight(int variant, float tileSize, float x, float z) {
    return Relief(variant, tileSize).Height(x, z);
}

void TerrainManager::PrepareReliefs(float tileSize) {
    PreparedReliefs& prepared = Prepared();
    prepared = PreparedReliefs{};
    // The reliefs after the first are worked out on threads of their own while this one does the first.
    std::array<std::future<ReliefData>, kReliefCount> ahead;
    try {
        for (int v = 1; v < kReliefCount; ++v)
            ahead[static_cast<size_t>(v)] = std::async(std::launch::async, BuildReliefData, v, tileSize);
    } catch (const std::system_error&) {
        // No thread to be had: those not started are worked out here.
    }
    for (int v = 0; v < kReliefCount; ++v) {
        std::future<ReliefData>& made = ahead[static_cast<size_t>(v)];
        ReliefData& data = prepared.reliefs[static_cast<size_t>(v)];
        data = made.valid() ? made.get() : BuildReliefData(v, tileSize);
        // The first tiles make their ground colliders from these triangles as the level starts (the
        // mesh keeps them as they are); their trees are made meanwhile, while the rest of the level
        // is set up.
        engine::Physics::Shapes().PrepareTriangleMesh(data.vertices, data.indices);
    }
    prepared.tileSize = tileSize;
    prepared.isMade = true;
}

bool TerrainManager::AreReliefsPrepared(float tileSize) {
    const PreparedReliefs& prepared = Prepared();
    return prepared.isMade && prepared.tileSize == tileSize;
}

void TerrainManager::RegisterReliefMeshes(float tileSize) {
    (void)kPreparedAtSceneStart;
    if (!AreReliefsPrepared(tileSize)) PrepareReliefs(tileSize);
    PreparedReliefs& prepared = Prepared();
    // The meshes are made here, in the same order, whenever their reliefs were worked out.
    for (int v = 0; v < kReliefCount; ++v) {
        MakeReliefMesh(v, std::move(prepared.reliefs[static_cast<size_t>(v)]));
        BuildRocks(v, tileSize);
    }
    prepared = PreparedReliefs{};
}

} // namespace game
