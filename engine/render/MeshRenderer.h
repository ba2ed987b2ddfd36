#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/render/Bounds.h"

namespace engine {

class Material;
class Mesh;

// Draws a mesh on its object's pose with a list of materials. Each material draws the whole mesh.
// A renderer is drawn while it is enabled and its object is active and on a layer the camera shows.
class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    explicit MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material = nullptr);
    ~MeshRenderer() override;
    void OnCreate() override;
    void OnDestroy() override;

    // The mesh drawn. While none is set, `meshName` is looked up once, on first use; a name that
    // is not found is logged and the renderer draws nothing.
    const std::shared_ptr<Mesh>& GetMesh() const;
    void SetMesh(std::shared_ptr<Mesh> mesh);
    std::string meshName;

    // The materials as assigned: shared with every other user of them.
    const ListVector<std::shared_ptr<Material>>& SharedMaterials() const { return materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> list);
    // The first shared material, or null.
    std::shared_ptr<Material> SharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // The list becomes this one material, in the list's own room: no list is built to pass it.
    void SetOnlySharedMaterial(std::shared_ptr<Material> material);

    // This renderer's own materials: on the first request every shared material is replaced by a
    // copy, so later writes reach this renderer only. Assigning shared materials again ends that.
    const ListVector<std::shared_ptr<Material>>& Materials();
    // The first own material (made as above), or null when there is no material.
    std::shared_ptr<Material> GetMaterial();
    bool HasOwnMaterials() const { return hasOwnMaterials; }

    // Lit and dissolve materials cast shadows from renderers that allow it.
    bool isShadowCaster = true;

    // The mesh's bounds carried to world space (a box around the turned box).
    Bounds WorldBounds() const;

private:
    friend class Renderer;
    // From the list recycler: every unit made in play has renderers.
    ListVector<std::shared_ptr<Material>> materials;
    mutable std::shared_ptr<Mesh> mesh;
    mutable bool hasLookedUpMesh = false;
    bool hasOwnMaterials = false;
    int32_t renderSlot = -1;
};

} // namespace engine
