/*
 * Keeps triangle meshes as CPU arrays, derives bounds, normals and tangents from them, and finds
 * meshes by name. Each edit raises the version, which outdates the cached culling box and any GPU
 * copy made for an older version. Vertices must be in place before triangles, because indices are
 * checked against the vertex count only when they are set; the normal and tangent passes then
 * index the arrays unchecked. Named meshes live in one map shared by the whole process, while the
 * primitives sit in their own table.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Statics.h"
#include "engine/render/GpuGarbage.h"

namespace engine {

namespace {
// A static inside the function is built on first use, so code running during static initialisation
// can already reach the map.
std::unordered_map<std::string, std::shared_ptr<Mesh>>& Named() {
    static std::unordered_map<std::string, std::shared_ptr<Mesh>> named;
    return named;
}

// Meshes built by game code (terrain tiles) belong to a run; a test reset drops them.
[[maybe_unused]] const bool kResetRegistered = [] {
    Statics::OnReset([] { Mesh::ClearNamed(); });
    return true;
}();

std::string Lower(std::string s) {
    // tolower is undefined for negative values, so each char arrives as unsigned char.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
} // namespace

// The GPU slots and the culling cache keep their defaults. Copying the GL names would make both
// destructors queue the same objects. The version restarts at 1 against a cullingVersion of 0, so
// the first CullingBounds call computes afresh.
Mesh::Mesh(const Mesh& other)
    : name(other.name), vertices(other.vertices), normals(other.normals), uv(other.uv),
      tangents(other.tangents), indices(other.indices), bounds(other.bounds), version(1) {}

// GL objects are queued with the context they belong to instead of being deleted here.
Mesh::~Mesh() {
    GpuGarbage::Add(GpuGarbage::Kind::VertexArray, gpu.vertexArray, gpu.context);
    GpuGarbage::Add(GpuGarbage::Kind::Buffer, gpu.vertexBuffer, gpu.context);
    GpuGarbage::Add(GpuGarbage::Kind::Buffer, gpu.indexBuffer, gpu.context);
}

void Mesh::SetVertices(std::vector<glm::vec3> v) {
    vertices = std::move(v);
    ++version;
}

void Mesh::SetNormals(std::vector<glm::vec3> n) {
    normals = std::move(n);
    ++version;
}

void Mesh::SetUv(std::vector<glm::vec2> t) {
    uv = std::move(t);
    ++version;
}

void Mesh::SetTangents(std::vector<glm::vec4> t) {
    tangents = std::move(t);
    ++version;
}

// Set the vertices first: with none, each triangle counts as out of range. Given 7 indices with
// one bad triangle, whole is 6, the log reports 2 (the bad triangle and the incomplete tail) and 3
// indices remain.
void Mesh::SetTriangles(std::vector<uint32_t> i) {
    indices = std::move(i);
    size_t whole = indices.size() - indices.size() % 3;
    size_t out = 0;
    size_t dropped = 0;
    const size_t n = vertices.size();
    for (size_t t = 0; t < whole; t += 3) {
        if (indices[t] >= n || indices[t + 1] >= n || indices[t + 2] >= n) {
            ++dropped;
            continue;
        }
        // Compacts in place: out never passes t, so no index is overwritten before it is read.
        for (size_t k = 0; k < 3; ++k)
            indices[out++] = indices[t + k];
    }
    if (dropped > 0 || whole != indices.size())
        Log::Write("engine: mesh \"" + name + "\": dropped " +
                   std::to_string(dropped + (whole != indices.size())) +
                   " triangle(s) with missing or out-of-range indices");
    indices.resize(out);
    RecalculateBounds();
    ++version;
}

// The version rises when the reference is handed out, not when it is written through. A caller
// that keeps the reference and writes later must call MarkChanged.
std::vector<glm::vec3>& Mesh::MutableVertices() {
    ++version;
    return vertices;
}

std::vector<glm::vec3>& Mesh::MutableNormals() {
    ++version;
    return normals;
}

void Mesh::RecalculateBounds() {
    bounds = CullingBounds();
}

// Cached per version, and an empty mesh is cached too. Corners at -1 and 3 on an axis give centre
// 1 and extent 2, as extents are half sizes. Vertices that no triangle uses count as well.
const Bounds& Mesh::CullingBounds() const {
    if (cullingVersion == version) return cullingBounds;
    cullingVersion = version;
    if (vertices.empty()) {
        cullingBounds = Bounds{};
        return cullingBounds;
    }
    glm::vec3 lo = vertices[0], hi = vertices[0];
    for (const glm::vec3& v : vertices) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    cullingBounds = Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    return cullingBounds;
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), glm::vec3(0.f));
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t ia = indices[t], ib = indices[t + 1], ic = indices[t + 2];
        glm::vec3 a = vertices[ia], b = vertices[ib], c = vertices[ic];
        // Normalised before summing, so a large and a small triangle pull equally on a shared
        // vertex.
        glm::vec3 face = math::Normalize(glm::cross(b - a, c - a));
        normals[ia] += face;
        normals[ib] += face;
        normals[ic] += face;
    }
    for (glm::vec3& n : normals)
        n = math::Normalize(n);
    ++version;
}

void Mesh::RecalculateTangents() {
    const size_t n = vertices.size();
    std::vector<glm::vec3> tan(n, glm::vec3(0.f)), bit(n, glm::vec3(0.f));
    if (uv.size() == n) {
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            uint32_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
            glm::vec3 e1 = vertices[i1] - vertices[i0], e2 = vertices[i2] - vertices[i0];
            glm::vec2 d1 = uv[i1] - uv[i0], d2 = uv[i2] - uv[i0];
            // Solves e1 = s * d1.x + u * d1.y and e2 = s * d2.x + u * d2.y for the directions in
            // which u and v grow. With d1 = (1, 0) and d2 = (0, 1), det is 1, s is e1 and u is e2.
            // A det near zero means the triangle has no area in uv space, and dividing by it would
            // blow up the sums.
            float det = d1.x * d2.y - d2.x * d1.y;
            if (std::abs(det) < 1e-12f) continue;
            float r = 1.f / det;
            glm::vec3 s = (e1 * d2.y - e2 * d1.y) * r;
            glm::vec3 u = (e2 * d1.x - e1 * d2.x) * r;
            for (uint32_t i : {i0, i1, i2}) {
                tan[i] += s;
                bit[i] += u;
            }
        }
    }
    tangents.assign(n, glm::vec4(1.f, 0.f, 0.f, 1.f));
    for (size_t i = 0; i < n; ++i) {
        glm::vec3 nor = i < normals.size() ? normals[i] : glm::vec3(0.f, 1.f, 0.f);
        // Removes the part along the normal, so the tangent lies in the surface. When the uv count
        // doesn't match, tan is still zero here and the fallback below decides.
        glm::vec3 t = math::Normalize(tan[i] - nor * glm::dot(nor, tan[i]));
        if (t == glm::vec3(0.f)) {
            // No usable uv gradient: any vector square to the normal will do.
            t = math::Normalize(
                glm::cross(std::abs(nor.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), nor));
        }
        // -1 marks mirrored uv, where the summed bitangent runs against cross(nor, t).
        float w = glm::dot(glm::cross(nor, t), bit[i]) < 0.f ? -1.f : 1.f;
        tangents[i] = glm::vec4(t, w);
    }
    ++version;
}

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    tangents.clear();
    indices.clear();
    bounds = Bounds{};
    ++version;
}

std::shared_ptr<Mesh> Mesh::Clone() const {
    return std::make_shared<Mesh>(*this);
}

// Normals of any other count than the vertices are discarded and recomputed, which needs the
// indices already filtered by SetTriangles. Surplus uv and tangents are cut off. A mesh with an
// empty name is returned unregistered.
std::shared_ptr<Mesh> Mesh::Create(std::string meshName, std::vector<glm::vec3> v, std::vector<glm::vec2> t,
                                   std::vector<glm::vec4> tan, std::vector<uint32_t> i,
                                   std::vector<glm::vec3> n) {
    auto mesh = std::make_shared<Mesh>(std::move(meshName));
    const size_t count = v.size();
    mesh->vertices = std::move(v);
    mesh->SetTriangles(std::move(i));
    t.resize(count, glm::vec2(0.f));
    tan.resize(count, glm::vec4(0.f));
    mesh->uv = std::move(t);
    mesh->tangents = std::move(tan);
    if (n.size() == count)
        mesh->normals = std::move(n);
    else
        mesh->RecalculateNormals();
    if (!mesh->name.empty()) Register(mesh);
    return mesh;
}

// A later mesh with the same name takes the entry; holders of the earlier one keep it alive.
void Mesh::Register(const std::shared_ptr<Mesh>& mesh) {
    if (mesh && !mesh->name.empty()) Named()[mesh->name] = mesh;
}

void Mesh::Unregister(const std::string& meshName) {
    Named().erase(meshName);
}

void Mesh::ClearNamed() {
    Named().clear();
}

// Registered names match by exact case, primitive names in any case. A mesh registered as "Box"
// therefore hides the primitive for "Box" but not for "box".
std::shared_ptr<Mesh> Mesh::Find(const std::string& meshName) {
    if (auto it = Named().find(meshName); it != Named().end()) return it->second;
    static const std::pair<const char*, PrimitiveType> kPrimitives[] = {
        {"box", PrimitiveType::Box},       {"cube", PrimitiveType::Box},
        {"sphere", PrimitiveType::Sphere}, {"cylinder", PrimitiveType::Cylinder},
        {"cone", PrimitiveType::Cone},     {"capsule", PrimitiveType::Capsule},
        {"plane", PrimitiveType::Plane},   {"quad", PrimitiveType::Quad},
    };
    const std::string key = Lower(meshName);
    for (const auto& [n, type] : kPrimitives)
        if (key == n) return Primitive(type);
    Log::Write("engine: mesh \"" + meshName + "\" not found");
    return nullptr;
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type) {
    // Indexed by the enum's value, so the size must grow with PrimitiveType. Each slot is filled
    // on first request.
    static std::shared_ptr<Mesh> shared[7];
    auto& slot = shared[static_cast<int>(type)];
    if (slot) return slot;
    switch (type) {
    case PrimitiveType::Box:
        slot = MakeBox();
        break;
    case PrimitiveType::Sphere:
        slot = MakeSphere();
        break;
    case PrimitiveType::Cylinder:
        slot = MakeCylinder();
        break;
    case PrimitiveType::Cone:
        slot = MakeCone();
        break;
    case PrimitiveType::Capsule:
        slot = MakeCapsule();
        break;
    case PrimitiveType::Plane:
        slot = MakePlane();
        break;
    case PrimitiveType::Quad:
        slot = MakeQuad();
        break;
    }
    return slot;
}

} // namespace engine
