#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

struct ObjectData;

// A template loaded from data/templates/<path>.json: an object tree, checked once and instantiated any
// number of times (Resources::Instantiate). Shared and immutable.
class Template : public std::enable_shared_from_this<Template> {
public:
    Template(std::string resourcePath, std::string file, std::unique_ptr<ObjectData> root);
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    // "Canvas/Canvas Play".
    const std::string& Path() const { return path; }
    // "data/templates/Canvas/Canvas Play.json", as error lines name it.
    const std::string& File() const { return file; }
    // The root's name; instances are called "<Name>(Clone)".
    const std::string& Name() const;
    // "<Name>(Clone)", made once rather than for every instance.
    const std::string& CloneName() const { return cloneName; }

    // The root's values as authored, for effects that restart from "the template's scale".
    glm::vec3 RootPosition() const;
    glm::quat RootRotation() const;
    glm::vec3 RootEulerAngles() const;
    glm::vec3 RootScale() const;
    bool IsRootActive() const;

    const ObjectData& Root() const { return *root; }

private:
    std::string path;
    std::string file;
    std::unique_ptr<ObjectData> root;
    std::string cloneName;
};

} // namespace engine
