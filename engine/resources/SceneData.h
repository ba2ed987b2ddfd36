#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/resources/ObjectData.h"
#include "engine/resources/Template.h"

namespace engine {

// A scene file, checked and ready to be built: its root objects in file order.
struct SceneData {
    struct Root {
        // An object tree written in the scene itself...
        std::unique_ptr<ObjectData> object;
        // ...or a template placed with its own name and pose.
        std::shared_ptr<const Template> placed;
        std::string name;
        bool isActive = true;
        glm::vec3 position{0.f};
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 scale{1.f};
    };

    std::string name;
    // "data/scenes/Menu.json" or "generated scene \"Level - 3\"".
    std::string file;
    std::vector<Root> roots;
    // The scene's ambient light; every scene sets its own, so one scene's lighting never leaks into
    // the next.
    glm::vec4 ambientColor{0.45f, 0.45f, 0.5f, 1.f};
};

} // namespace engine
