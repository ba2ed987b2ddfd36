#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Bounds.h"

namespace engine {

// The shapes our models are built from. Sizes of the shared ones: box 1 x 1 x 1, sphere diameter 1,
// cylinder and capsule diameter 1 and height 2 along Y, cone diameter 1 and height 1 along Y with
// the tip up, plane 10 x 10 in XZ facing up, quad 1 x 1 in XY facing -Z. All are centred on the origin.
enum class PrimitiveType { Box, Sphere, Cylinder, Cone, Capsule, Plane, Quad };

// Triangle geometry kept on the CPU, so headless runs keep vertices and colliders keep their source.
// A triangle's front face is the side from which its corners run clockwise; its normal is
// normalise(cross(b - a, c - a)). The version goes up with every change, so GPU buffers and mesh
// colliders know when to rebuild.
class Mesh {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name(std::move(name)) {}
    // A copy has its own data and no GPU buffers.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }

    const std::vector<glm::vec3>& Vertices() const { return vertices; }
    const std::vector<glm::vec3>& Normals() const { return normals; }
    const std::vector<glm::vec2>& Uv() const { return uv; }
    const std::vector<glm::vec4>& Tangents() const { return tangents; }
    const std::vector<uint32_t>& Indices() const { return indices; }
    size_t VertexCount() const { return vertices.size(); }
    size_t IndexCount() const { return indices.size(); }

    void SetVertices(std::vector<glm::vec3> v);
    void SetNormals(std::vector<glm::vec3> n);
    void SetUv(std::vector<glm::vec2> t);
    void SetTangents(std::vector<glm::vec4> t);
    // Indices out of range are dropped with their triangle (logged), and the bounds are recomputed.
    void SetTriangles(std::vector<uint32_t> i);

    // In-place edits: asking for write access counts as a change.
    std::vector<glm::vec3>& MutableVertices();
    std::vector<glm::vec3>& MutableNormals();
    void MarkChanged() { ++version; }
    uint64_t Version() const { return version; }

    // As last computed: by SetTriangles, Create or RecalculateBounds.
    const Bounds& GetBounds() const { return bounds; }
    void RecalculateBounds();
    // Always fits the current vertices (recomputed after edits); what the renderer culls with, so an
    // edited copy whose bounds were never recomputed is not culled by its old shape.
    const Bounds& CullingBounds() const;
    // Each vertex gets the normalised sum of the face normals of the triangles that use it.
    void RecalculateNormals();
    // From the uv layout; w is the handedness of the tangent frame.
    void RecalculateTangents();
    void Clear();

    // A per-instance copy that can be edited without touching the shared mesh.
    std::shared_ptr<Mesh> Clone() const;

    // ---- Named meshes ----
    // Builds a mesh from arrays (normals computed when not given), registers it under its name and
    // returns it. Missing uv or tangents are filled with zeros.
    static std::shared_ptr<Mesh> Create(std::string name, std::vector<glm::vec3> vertices,
                                        std::vector<glm::vec2> uv, std::vector<glm::vec4> tangents,
                                        std::vector<uint32_t> indices, std::vector<glm::vec3> normals = {});
    static void Register(const std::shared_ptr<Mesh>& mesh);
    static void Unregister(const std::string& name);
    // Registered meshes first, then the primitives by name ("Box" or "Cube", "Sphere", "Cylinder",
    // "Cone", "Capsule", "Plane", "Quad"). An unknown name is logged and gives null.
    static std::shared_ptr<Mesh> Find(const std::string& name);
    // Drops every registered mesh; the primitives stay.
    static void ClearNamed();

    // ---- Primitives ----
    // The shared instance of a primitive; clone it before editing.
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);
    static std::shared_ptr<Mesh> MakeBox(glm::vec3 size = glm::vec3(1.f));
    static std::shared_ptr<Mesh> MakeSphere(float radius = 0.5f, int segments = 16, int rings = 10);
    static std::shared_ptr<Mesh> MakeCylinder(float radius = 0.5f, float height = 2.f, int segments = 16);
    static std::shared_ptr<Mesh> MakeCone(float radius = 0.5f, float height = 1.f, int segments = 16);
    static std::shared_ptr<Mesh> MakeCapsule(float radius = 0.5f, float height = 2.f, int segments = 16,
                                             int rings = 10);
    static std::shared_ptr<Mesh> MakePlane(float size = 10.f, int subdivisions = 10);
    static std::shared_ptr<Mesh> MakeQuad(float size = 1.f);

    // Backend slot: GL objects and the version and context they were made for.
    struct GpuSlot {
        uint32_t vertexArray = 0;
        uint32_t vertexBuffer = 0;
        uint32_t indexBuffer = 0;
        uint32_t indexCount = 0;
        uint64_t version = 0;
        uint32_t context = 0;
    };
    mutable GpuSlot gpu;
    // Where the backend's shared mesh buffers hold a copy of this mesh, for draws of several meshes.
    struct SharedSlot {
        uint32_t context = 0;
        uint32_t generation = 0; // of the shared buffers' contents
        uint64_t version = 0;
        uint32_t baseVertex = 0;
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
    };
    mutable SharedSlot shared;

private:
    std::string name;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uv;
    std::vector<glm::vec4> tangents;
    std::vector<uint32_t> indices;
    Bounds bounds;
    uint64_t version = 1;
    mutable Bounds cullingBounds;
    mutable uint64_t cullingVersion = 0;
};

} // namespace engine
