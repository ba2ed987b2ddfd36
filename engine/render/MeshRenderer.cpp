/*
 * Ties a mesh and a material list to a node and enters itself with Renderer between OnCreate and
 * OnDestroy. The mesh may come from a name resolved on first use. Materials start out shared and
 * become private copies once Materials or GetMaterial is called, until a shared setter clears that
 * state.
 */
#include "engine/render/MeshRenderer.h"

#include <iterator>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialFields.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/resources/ComponentRegistry.h"

namespace engine {

MeshRenderer::MeshRenderer(std::shared_ptr<Mesh> m, std::shared_ptr<Material> material) : mesh(std::move(m)) {
    if (material) materials.push_back(std::move(material));
}

// Renderer is handed a raw pointer, so it is withdrawn here too, even if OnDestroy never ran.
MeshRenderer::~MeshRenderer() {
    Renderer::Remove(this);
}

void MeshRenderer::OnCreate() {
    Renderer::Add(this);
}

void MeshRenderer::OnDestroy() {
    Renderer::Remove(this);
}

const std::shared_ptr<Mesh>& MeshRenderer::GetMesh() const {
    if (!mesh && !hasLookedUpMesh && !meshName.empty()) {
        // Set before the search, so a missing name is searched and logged once, not on every call.
        hasLookedUpMesh = true;
        mesh = Mesh::Find(meshName);
    }
    return mesh;
}

void MeshRenderer::SetMesh(std::shared_ptr<Mesh> m) {
    mesh = std::move(m);
    // Keeps a null mesh null: without the flag, GetMesh would bring back the one called meshName.
    hasLookedUpMesh = true;
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> list) {
    materials.assign(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    hasOwnMaterials = false;
}

void MeshRenderer::SetOnlySharedMaterial(std::shared_ptr<Material> material) {
    materials.clear();
    materials.push_back(std::move(material));
    hasOwnMaterials = false;
}

std::shared_ptr<Material> MeshRenderer::SharedMaterial() const {
    return materials.empty() ? nullptr : materials[0];
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials.empty())
        materials.push_back(std::move(material));
    else
        materials[0] = std::move(material);
    // Entries after the first stay as they are, and the next Materials call clones the whole list
    // again.
    hasOwnMaterials = false;
}

const ListVector<std::shared_ptr<Material>>& MeshRenderer::Materials() {
    if (!hasOwnMaterials) {
        for (auto& m : materials)
            if (m) m = m->Clone();
        hasOwnMaterials = true;
    }
    return materials;
}

std::shared_ptr<Material> MeshRenderer::GetMaterial() {
    const auto& own = Materials();
    return own.empty() ? nullptr : own[0];
}

Bounds MeshRenderer::WorldBounds() const {
    const auto& m = GetMesh();
    if (!m) return Bounds{GetNode().Position(), glm::vec3(0.f)};
    const glm::mat4& world = GetNode().LocalToWorld();
    // The stored bounds, so vertex edits show here only after RecalculateBounds.
    const Bounds& local = m->GetBounds();
    glm::vec3 centre = glm::vec3(world * glm::vec4(local.center, 1.f));
    glm::mat3 basis(world);
    // Absolute axes give the largest reach per world axis. Extents (2, 1, 1) turned 45 degrees
    // about Y reach 0.707 * 2 + 0.707 * 1, about 2.12, along X.
    glm::vec3 extents = glm::abs(basis[0]) * local.extents.x + glm::abs(basis[1]) * local.extents.y +
                        glm::abs(basis[2]) * local.extents.z;
    return Bounds{centre, extents};
}

IRONHULL_REGISTER_COMPONENT(MeshRenderer, [](MeshRenderer& c, FieldReader& f) {
    ReadRenderEnabled(c, f);
    f("mesh", c.meshName)("isShadowCaster", c.isShadowCaster);
    if (f.Has("materials")) {
        std::vector<std::shared_ptr<Material>> list;
        f("materials", list);
        c.SetSharedMaterials(std::move(list));
    }
    // Read after the list, so with both fields present this one replaces the list's first entry.
    if (f.Has("material")) {
        std::shared_ptr<Material> one;
        f("material", one);
        c.SetSharedMaterial(std::move(one));
    }
});

} // namespace engine
