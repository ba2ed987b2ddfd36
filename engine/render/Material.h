#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Names.h"

namespace engine {

class Texture;

// How a material is shaded. Unlit shows its colour as is; lit takes the ambient colour and the lights;
// additive adds "_TintColor" (scaled by its alpha) to what is behind it; dissolve is lit and hides a
// growing share of the surface as "_SliceAmount" goes from 0 (whole) to 1 (nothing left).
enum class ShaderKind : uint8_t { Unlit, Lit, Additive, Dissolve };

// Shading parameters shared by every renderer that uses the material, unless a renderer asked for
// its own copies. Properties are named; colours and floats that were never set read as the shader's
// defaults ("_Color" white, "_TintColor" white, "_SliceAmount" 0).
class Material {
public:
    explicit Material(ShaderKind kind = ShaderKind::Lit, std::string name = {});
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    static std::shared_ptr<Material> Create(ShaderKind kind, glm::vec4 color = glm::vec4(1.f),
                                            std::string name = {});

    const std::string& Name() const { return name; }
    void SetName(std::string_view n) { name = n; }
    ShaderKind Kind() const { return kind; }
    void SetKind(ShaderKind k);

    void SetColor(std::string_view property, glm::vec4 value);
    glm::vec4 GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property) const;
    bool HasProperty(std::string_view property) const;

    // "_Color", the main colour.
    glm::vec4 Color() const { return color; }
    void SetColor(glm::vec4 value) { SetColor("_Color", value); }
    // "_MainTex"; null draws untextured.
    const std::shared_ptr<Texture>& MainTexture() const { return mainTexture; }
    void SetMainTexture(std::shared_ptr<Texture> texture);
    // Loads by resource path; a missing file logs its name and shows the magenta placeholder.
    void SetMainTexture(const std::string& path);

    // What the renderer draws with ("_Color" times "_TintColor"), kept ready so a frame reads no
    // property by name.
    glm::vec4 DrawColor() const { return color * tintColor; }
    float SliceAmount() const { return sliceAmount; }

    // A copy that no longer follows the original.
    std::shared_ptr<Material> Clone() const;
    uint64_t Version() const { return version; }

    // Shared materials by name, for templates: a missing name is logged and gives null.
    static void Register(const std::shared_ptr<Material>& material);
    static std::shared_ptr<Material> Find(const std::string& name);
    // The same without the log line, for code that makes the material when it is missing.
    static std::shared_ptr<Material> Named(const std::string& name);
    static void ClearNamed();
    // Shared lit white, drawn for renderers that have no material.
    static const std::shared_ptr<Material>& Default();
    static bool ParseKind(std::string_view text, ShaderKind& out);
    static const char* KindName(ShaderKind kind);

private:
    struct Property {
        std::string name;
        glm::vec4 value;
        bool isColor;
    };
    Property* FindProperty(std::string_view property);
    const Property* FindProperty(std::string_view property) const;
    void Cache(std::string_view property, glm::vec4 value);

    // Copies are made for units all through play; a kept name costs them nothing.
    KeptText name;
    ShaderKind kind;
    ListVector<Property> properties;
    std::shared_ptr<Texture> mainTexture;
    glm::vec4 color{1.f};
    glm::vec4 tintColor{1.f};
    float sliceAmount = 0.f;
    uint64_t version = 1;
};

} // namespace engine
