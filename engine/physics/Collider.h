#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// A ray target on an object: its shape follows the node's pose and scale and takes the object's layer.
// It is seen only while it is enabled and its object is active.
class Collider : public Component {
public:
    void OnCreate() override;
    void OnActivate() override { Refresh(); }
    void OnDeactivate() override { Refresh(); }
    void OnDestroy() override;
    void OnEnabledChanged() override { Refresh(); }
    void OnTransformChanged() override;

    uint32_t Id() const { return id; }
    // The shape's offset from the node, in local space.
    glm::vec3 center{0.f};

protected:
    virtual uint32_t CreateShape() = 0;
    // Replaces the shape after its parameters changed.
    void Rebuild();

private:
    void Refresh();
    uint32_t id = 0;
    int layer = -1;
};

class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(glm::vec3 s, glm::vec3 c = glm::vec3(0.f)) : size(s) { center = c; }
    glm::vec3 size{1.f};
    void SetSize(glm::vec3 s) {
        size = s;
        Rebuild();
    }

protected:
    uint32_t CreateShape() override;
};

class SphereCollider : public Collider {
public:
    SphereCollider() = default;
    explicit SphereCollider(float r, glm::vec3 c = glm::vec3(0.f)) : radius(r) { center = c; }
    float radius = 0.5f;

protected:
    uint32_t CreateShape() override;
};

// `height` is the overall length, tip to tip, along `direction` (0 x, 1 y, 2 z).
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() = default;
    CapsuleCollider(float r, float h, int dir = 1, glm::vec3 c = glm::vec3(0.f)) : radius(r), height(h), direction(dir) {
        center = c;
    }
    float radius = 0.5f;
    float height = 2.f;
    int direction = 1;

protected:
    uint32_t CreateShape() override;
};

// Triangles in local space, hit from both sides; SetMesh rebuilds after the mesh was edited.
class MeshCollider : public Collider {
public:
    MeshCollider() = default;
    MeshCollider(std::vector<glm::vec3> v, std::vector<uint32_t> i) : vertices(std::move(v)), indices(std::move(i)) {}
    void SetMesh(std::vector<glm::vec3> v, std::vector<uint32_t> i);
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;

protected:
    uint32_t CreateShape() override;
};

// Heights row-major with x fastest; the local origin is sample (0, 0).
class HeightFieldCollider : public Collider {
public:
    HeightFieldCollider() = default;
    HeightFieldCollider(int cx, int cz, std::vector<float> h, float sx, float sz)
        : countX(cx), countZ(cz), heights(std::move(h)), spacingX(sx), spacingZ(sz) {}
    int countX = 0;
    int countZ = 0;
    std::vector<float> heights;
    float spacingX = 1.f;
    float spacingZ = 1.f;

protected:
    uint32_t CreateShape() override;
};

} // namespace engine
