/*
 * Stores named shading values and keeps a shared list of materials by name. SetColor and SetFloat
 * write to the property list, then call Cache to copy the three names used for drawing into plain
 * fields, so both must change together. Each setter for the kind, a property or the texture also
 * raises version, which lets a reader notice a change. The named list holds shared ownership, so
 * clearing it doesn't destroy a material that is still held elsewhere.
 */
#include "engine/render/Material.h"

#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
// A local static is built on first use, so the list exists even if another static initialiser asks
// for it early.
std::unordered_map<std::string, std::shared_ptr<Material>>& Registry() {
    static std::unordered_map<std::string, std::shared_ptr<Material>> named;
    return named;
}

// Runs during static initialisation, so every Statics reset empties the named list without further
// setup.
[[maybe_unused]] const bool kResetRegistered = [] {
    Statics::OnReset([] { Material::ClearNamed(); });
    return true;
}();

glm::vec4 DefaultOf(std::string_view property) {
    if (property == "_SliceAmount") return glm::vec4(0.f);
    return glm::vec4(1.f);
}
} // namespace

Material::Material(ShaderKind k, std::string n) : name(n), kind(k) {}

// version isn't copied and starts again at 1, so versions compare only within one object. The
// texture is shared with the original, not duplicated.
Material::Material(const Material& other)
    : name(other.name), kind(other.kind), properties(other.properties), mainTexture(other.mainTexture),
      color(other.color), tintColor(other.tintColor), sliceAmount(other.sliceAmount) {}

std::shared_ptr<Material> Material::Create(ShaderKind k, glm::vec4 c, std::string n) {
    auto m = std::make_shared<Material>(k, std::move(n));
    // Goes through SetColor so that the property list and the cached colour both receive the
    // value.
    m->SetColor("_Color", c);
    return m;
}

void Material::SetKind(ShaderKind k) {
    kind = k;
    ++version;
}

Material::Property* Material::FindProperty(std::string_view property) {
    for (Property& p : properties)
        if (p.name == property) return &p;
    return nullptr;
}

const Material::Property* Material::FindProperty(std::string_view property) const {
    for (const Property& p : properties)
        if (p.name == property) return &p;
    return nullptr;
}

// DrawColor and SliceAmount read only these fields, so a property write that skipped this call
// would not show. "_Color" (1, 0, 0, 1) with "_TintColor" (0.5, 0.5, 0.5, 1) draws as (0.5, 0, 0,
// 1).
void Material::Cache(std::string_view property, glm::vec4 value) {
    if (property == "_Color")
        color = value;
    else if (property == "_TintColor")
        tintColor = value;
    else if (property == "_SliceAmount")
        sliceAmount = value.x;
}

void Material::SetColor(std::string_view property, glm::vec4 value) {
    if (Property* p = FindProperty(property)) {
        p->value = value;
        p->isColor = true;
    } else {
        properties.push_back(Property{std::string(property), value, true});
    }
    Cache(property, value);
    ++version;
}

glm::vec4 Material::GetColor(std::string_view property) const {
    if (const Property* p = FindProperty(property)) return p->value;
    return DefaultOf(property);
}

void Material::SetFloat(std::string_view property, float value) {
    // A float is kept in x with the rest zero, so GetColor on a property set to 0.3 gives (0.3, 0,
    // 0, 0), and GetFloat on a colour gives its red.
    glm::vec4 v(value, 0.f, 0.f, 0.f);
    if (Property* p = FindProperty(property)) {
        p->value = v;
        p->isColor = false;
    } else {
        properties.push_back(Property{std::string(property), v, false});
    }
    Cache(property, v);
    ++version;
}

float Material::GetFloat(std::string_view property) const {
    if (const Property* p = FindProperty(property)) return p->value.x;
    return DefaultOf(property).x;
}

bool Material::HasProperty(std::string_view property) const {
    // The built-in names count as present even when never set, since reading them gives a default.
    return FindProperty(property) || property == "_Color" || property == "_TintColor" ||
           property == "_SliceAmount" || property == "_MainTex";
}

void Material::SetMainTexture(std::shared_ptr<Texture> texture) {
    mainTexture = std::move(texture);
    ++version;
}

void Material::SetMainTexture(const std::string& path) {
    SetMainTexture(Texture::Load(path));
}

std::shared_ptr<Material> Material::Clone() const {
    // A renderer's own copy is made for every unit or ring that changes its colour, and dropped with
    // it: its memory is recycled.
    return std::allocate_shared<Material>(ListAllocator<Material>{}, *this);
}

void Material::Register(const std::shared_ptr<Material>& material) {
    // A later material with the same name takes over the entry; those who hold the earlier one
    // keep it.
    if (material && !material->name.empty()) Registry()[material->name] = material;
}

std::shared_ptr<Material> Material::Find(const std::string& materialName) {
    if (auto it = Registry().find(materialName); it != Registry().end()) return it->second;
    Log::Write("engine: material \"" + materialName + "\" not found");
    return nullptr;
}

std::shared_ptr<Material> Material::Named(const std::string& materialName) {
    auto it = Registry().find(materialName);
    return it == Registry().end() ? nullptr : it->second;
}

void Material::ClearNamed() {
    Registry().clear();
}

const std::shared_ptr<Material>& Material::Default() {
    // Not in the named list, so ClearNamed leaves it alone. All users share this one object, and a
    // change to it shows in each of them.
    static std::shared_ptr<Material> fallback = std::make_shared<Material>(ShaderKind::Lit, "Default");
    return fallback;
}

bool Material::ParseKind(std::string_view text, ShaderKind& out) {
    for (ShaderKind k : {ShaderKind::Unlit, ShaderKind::Lit, ShaderKind::Additive, ShaderKind::Dissolve})
        if (text == KindName(k)) {
            out = k;
            return true;
        }
    return false;
}

const char* Material::KindName(ShaderKind k) {
    switch (k) {
    case ShaderKind::Unlit:
        return "unlit";
    case ShaderKind::Lit:
        return "lit";
    case ShaderKind::Additive:
        return "additive";
    case ShaderKind::Dissolve:
        return "dissolve";
    }
    // Reached only by a value outside the enum.
    return "lit";
}

} // namespace engine
