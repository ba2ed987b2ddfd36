#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/resources/Template.h"
#include "engine/resources/TemplateRef.h"

namespace engine {

class Object;
class Node;
struct SceneData;

// Templates and scenes are JSON files under the data root, addressed by resource path:
//   data/templates/<path>.json   ("Tank", "Canvas/Canvas Play")
//   data/scenes/<name>.json      ("Menu"), or made by a registered generator ("Level - 12")
// Each is read and checked once, then cached. A missing or bad file logs one line naming the file and
// the field ("engine: data/templates/Tank.json: Tank/Body: components[1] (Tank).speed: expected a
// number") and gives an empty result; nothing here throws or crashes on bad data. A template that
// failed is remembered, so asking again stays quiet. data/README.md describes the format.
class Resources {
public:
    // ---- Data root ----
    // SetDataRoot (tests), else the default below. Setting it empties the caches; an empty path goes
    // back to the default.
    static void SetDataRoot(std::filesystem::path root);
    static std::filesystem::path DataRoot();
    // The game's own data folder, whatever a test set: $IRONHULL_DATA, else "data" beside the
    // executable (the build tree links it there), else the installed folder relative to the
    // executable (<prefix>/share/ironhull/data from <prefix>/bin). Nothing is baked in at build time
    // but that relative step, so a build or an install runs from anywhere.
    static std::filesystem::path DefaultDataRoot();

    // ---- Templates ----
    static std::shared_ptr<const Template> LoadTemplate(std::string_view path);
    // Whether data/templates/<path>.json exists; it is not loaded.
    static bool Exists(std::string_view path);
    // Non-empty, '/'-separated, no "." or ".." segment, no backslash.
    static bool IsValidPath(std::string_view path);

    // Builds the whole hierarchy in one World batch, names the root "<template name>(Clone)", gives it
    // the world pose (position, rotation) and the template root's scale, resolves the references inside
    // the template, and then runs every creation hook followed by every activation hook, all before it
    // returns. Called from inside a hook, it completes inside that hook. Null when the template is
    // missing or bad.
    static Object* Instantiate(const Template& source, glm::vec3 position = glm::vec3(0.f),
                               glm::quat rotation = glm::quat(1.f, 0.f, 0.f, 0.f), Node* parent = nullptr);
    static Object* Instantiate(const TemplateRef& source, glm::vec3 position = glm::vec3(0.f),
                               glm::quat rotation = glm::quat(1.f, 0.f, 0.f, 0.f), Node* parent = nullptr);
    static Object* Instantiate(std::string_view path, glm::vec3 position = glm::vec3(0.f),
                               glm::quat rotation = glm::quat(1.f, 0.f, 0.f, 0.f), Node* parent = nullptr);
    // The template an instance root (or a scene-placed template) was built from; null for anything
    // else. Gives an instance its template's root values.
    static std::shared_ptr<const Template> TemplateOf(const Object* instanceRoot);
    // Room for `count` instances remembered at once, taken ahead (at a level's start) so that more
    // of them than ever before grows no table in play. Only memory.
    static void ReserveInstances(size_t count);

    // ---- Scenes ----
    // Builds every root of the scene as one batch in file order: all creation hooks, then all
    // activation hooks. False, logged, when the scene is missing or bad; then nothing is built.
    static bool BuildSceneFromData(const std::string& name);
    // Reads and checks a scene now, so that a later build finds it cached (background loads read the
    // data at the request).
    static bool PreloadScene(const std::string& name);
    // Makes World's scene switch build scenes from data.
    static void InstallSceneBuilder();
    static bool SceneExists(const std::string& name);
    // Consulted, in registration order, for a scene that has no file: fills `out` with a scene in the
    // file format and returns true when it knows the name. Registrations outlive the resets.
    using SceneGenerator = std::function<bool(const std::string& name, nlohmann::json& out)>;
    // `first` puts it ahead of those already registered, so a test can stand in for the game's own.
    static void RegisterSceneGenerator(SceneGenerator generator, bool first = false);
    // Called, in registration order, with each scene's data just before its objects are built, so that
    // a module above this one applies what the scene sets for it (the renderer its ambient light).
    // Registrations outlive the resets.
    using SceneSettingsHook = std::function<void(const SceneData& scene)>;
    static void OnSceneSettings(SceneSettingsHook hook);

    // ---- Checks ----
    // Loads every template and scene under the data root, plus the named generated scenes, and returns
    // one line per bad file (the log lines without "engine: ").
    static std::vector<std::string> ValidateAll(const std::vector<std::string>& generatedScenes = {});

    // Forgets every cached template and scene (registered with Statics).
    static void ResetCaches();
    // Bumped by every cache reset; TemplateRef uses it to drop what it cached.
    static uint64_t CacheGeneration();

private:
    // Nested instances are remembered as they are built, so that their handlers find their own root.
    friend class InstanceBuilder;
    struct State;
    static State& Instance();
    static void Remember(Object* root, const Template& source);
};

} // namespace engine
