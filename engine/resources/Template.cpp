#include "engine/resources/Template.h"

#include "engine/core/Names.h"
#include "engine/resources/ObjectData.h"

namespace engine {

namespace {

// The names its instances will carry are kept as the template is loaded, rather than when the first
// instance is made in play.
void KeepNames(const ObjectData& data) {
    KeptName(data.name);
    for (const ObjectData& child : data.children) KeepNames(child);
}

} // namespace

Template::Template(std::string resourcePath, std::string fileName, std::unique_ptr<ObjectData> rootData)
    : path(std::move(resourcePath)), file(std::move(fileName)), root(std::move(rootData)),
      cloneName(root->name + "(Clone)") {
    KeptName(cloneName);
    KeepNames(*root);
}

Template::~Template() = default;

const std::string& Template::Name() const {
    return root->name;
}
glm::vec3 Template::RootPosition() const {
    return root->position;
}
glm::quat Template::RootRotation() const {
    return root->rotation;
}
glm::vec3 Template::RootEulerAngles() const {
    return root->eulerDegrees;
}
glm::vec3 Template::RootScale() const {
    return root->scale;
}
bool Template::IsRootActive() const {
    return root->isActive;
}

} // namespace engine
