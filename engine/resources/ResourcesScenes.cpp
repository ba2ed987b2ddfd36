/*
 * Turns scene files and generated scene data into checked SceneData, caches it by name, and builds
 * its objects into the World. A scene is looked up in the cache, then as a file, then among the
 * registered generators, and is parsed as a whole or rejected. Each root ends up either as a
 * placed template with its own name and pose or as an object tree written in the scene, and the
 * build step branches on that. Building applies the scene settings hooks first and then creates
 * the roots inside one batch. Validation sends each template and scene through the same loaders,
 * so what passes is left cached.
 */
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/FieldContext.h"
#include "engine/resources/InstanceBuilder.h"
#include "engine/resources/ObjectParser.h"
#include "engine/resources/Resources.h"
#include "engine/resources/ResourcesState.h"

namespace engine {

using nlohmann::json;

namespace {
// { "template": "Tank", "name": ..., "active": ..., "position": ..., "rotation": ..., "scale": ... }.
// What the placement leaves out comes from the template's root.
bool ParsePlacement(const json& j, const std::string& where, SceneData::Root& root, std::string& error) {
    // The caller has to make sure "template" is present: looking up a missing key in a const json
    // object is undefined.
    const json& path = j["template"];
    if (!path.is_string() || !Resources::IsValidPath(path.get_ref<const std::string&>())) {
        error = where + ": template: expected a template's resource path";
        return false;
    }
    const std::string& p = path.get_ref<const std::string&>();
    // Asked before loading only to tell a missing file from a bad one. For a bad one the details
    // are in the template's own log line, so the message below just points there.
    if (!Resources::Exists(p)) {
        error = where + ": template: template \"" + p + "\" not found (data/templates/" + p + ".json)";
        return false;
    }
    root.placed = Resources::LoadTemplate(p);
    if (!root.placed) {
        error = where + ": template: \"" + p + "\" is bad (see its own line)";
        return false;
    }
    // The template root's values go in first and the loop then overwrites those the placement
    // gives, so { "template": "Tank", "position": [1, 0, 2] } keeps the template's name, rotation,
    // scale and active state.
    root.name = root.placed->Name();
    root.isActive = root.placed->IsRootActive();
    root.position = root.placed->RootPosition();
    root.rotation = root.placed->RootRotation();
    root.scale = root.placed->RootScale();
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        glm::vec3 euler;
        if (key == "template") continue;
        if (key == "name") {
            // References use '/' between object names and '#' before a class, so a name containing
            // either could not be told apart from that syntax.
            if (!v.is_string() || v.get_ref<const std::string&>().empty() ||
                v.get_ref<const std::string&>().find_first_of("/#") != std::string::npos) {
                error = where + ": name: expected a non-empty name without '/' or '#'";
                return false;
            }
            root.name = v.get<std::string>();
        } else if (key == "active") {
            if (!v.is_boolean()) {
                error = where + ": active: expected true or false";
                return false;
            }
            root.isActive = v.get<bool>();
        } else if (key == "position" || key == "scale") {
            if (!ReadVec3(v, key == "position" ? root.position : root.scale)) {
                error = where + ": " + key + ": expected an array of 3 numbers";
                return false;
            }
        } else if (key == "rotation") {
            // Read into a scratch vector because the file holds angles in degrees while the root
            // stores a quaternion.
            if (!ReadVec3(v, euler)) {
                error = where + ": rotation: expected Euler angles in degrees [x, y, z]";
                return false;
            }
            root.rotation = math::Euler(euler);
        } else {
            // Unknown keys are errors, so a misspelled "postion" is reported instead of silently
            // leaving the template's position in place.
            error = where + ": " + key + ": unknown field of a template placement";
            return false;
        }
    }
    return true;
}

// Returns a complete scene, or null with `error` starting with `file`; one bad root rejects the
// whole scene. For a generated scene `file` is a description, not a path.
std::shared_ptr<const SceneData> ParseScene(const std::string& name, const std::string& file, const json& j,
                                            std::string& error) {
    auto scene = std::make_shared<SceneData>();
    scene->name = name;
    scene->file = file;
    // Exceptions thrown while the data is read, such as a json type error, become an ordinary
    // error line, so callers only have to handle null.
    try {
        if (!j.is_object()) {
            error = file + ": expected an object with \"objects\"";
            return nullptr;
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "objects" && it.key() != "ambientColor") {
                error = file + ": " + it.key() + ": unknown field";
                return nullptr;
            }
        if (auto ambient = j.find("ambientColor"); ambient != j.end()) {
            bool ok = ambient->is_array() && (ambient->size() == 3 || ambient->size() == 4);
            // Stops at the first element that is not a number. Nothing is copied until all have
            // passed, so the conversions below cannot fail on type.
            for (size_t i = 0; ok && i < ambient->size(); ++i)
                ok = (*ambient)[i].is_number();
            if (!ok) {
                error = file + ": ambientColor: expected [r, g, b] or [r, g, b, a]";
                return nullptr;
            }
            // With three numbers only the first three components are written, and the fourth keeps
            // the value SceneData starts with.
            for (size_t i = 0; i < ambient->size(); ++i)
                scene->ambientColor[static_cast<int>(i)] = (*ambient)[i].get<float>();
        }
        auto objects = j.find("objects");
        // The array is required but may be empty, which gives a valid scene without roots.
        if (objects == j.end() || !objects->is_array()) {
            error = file + ": objects: expected an array";
            return nullptr;
        }
        for (size_t i = 0; i < objects->size(); ++i) {
            const json& o = (*objects)[i];
            const std::string at = "objects[" + std::to_string(i) + "]";
            SceneData::Root root;
            // The "template" key alone decides the kind of root. Anything else, even an entry that
            // is not an object, goes to ObjectParser.
            if (o.is_object() && o.contains("template")) {
                if (!ParsePlacement(o, at, root, error)) {
                    // ParsePlacement knows only the position in the array, so "objects[2]: name:
                    // ..." gets the file put in front here.
                    error = file + ": " + error;
                    return nullptr;
                }
            } else {
                ObjectParser parser;
                root.object = parser.Parse(o, at + " ", "");
                if (!root.object) {
                    error = file + ": " + parser.Error();
                    return nullptr;
                }
            }
            scene->roots.push_back(std::move(root));
        }
    } catch (const std::exception& e) {
        error = file + ": bad data (" + e.what() + ")";
        return nullptr;
    }
    return scene;
}
} // namespace

// Sets `error` only when it returns null. Failures are not cached, unlike those of templates, so a
// scene that failed is read again on the next request.
std::shared_ptr<const SceneData> Resources::State::LoadScene(const std::string& name, std::string& error) {
    if (auto it = scenes.find(name); it != scenes.end()) return it->second;
    std::shared_ptr<const SceneData> scene;
    const std::string file = "data/scenes/" + name + ".json";
    std::string text;
    json j;
    if (!IsValidPath(name)) {
        error = "invalid scene name \"" + name + "\"";
    } else if (ReadTextFile(DataRoot() / "scenes" / (name + ".json"), text)) {
        std::string parseError;
        if (ParseJson(text, j, parseError))
            scene = ParseScene(name, file, j, error);
        else
            error = file + ": " + parseError;
    } else {
        bool generated = false;
        // Copied: a generator may register another while it runs.
        std::vector<SceneGenerator> list = generators;
        for (const SceneGenerator& generate : list) {
            json out;
            // The first generator to accept the name ends the search, even if its data then fails
            // to parse. Empty functions are skipped because registration does not refuse them.
            if (generate && generate(name, out)) {
                generated = true;
                scene = ParseScene(name, "generated scene \"" + name + "\"", out, error);
                break;
            }
        }
        if (!generated) error = file + ": scene \"" + name + "\" not found";
    }
    if (scene) scenes[name] = scene;
    return scene;
}

bool Resources::PreloadScene(const std::string& name) {
    std::string error;
    if (Instance().LoadScene(name, error)) return true;
    Log::Write("engine: " + error);
    return false;
}

// Tells whether the name leads to a scene, not whether that scene is good: a file with broken JSON
// still counts. For a name with neither cache entry nor file, generators run in full and their
// output is thrown away.
bool Resources::SceneExists(const std::string& name) {
    if (!IsValidPath(name)) return false;
    if (Instance().scenes.count(name)) return true;
    std::error_code ec;
    if (std::filesystem::is_regular_file(DataRoot() / "scenes" / (name + ".json"), ec)) return true;
    std::vector<SceneGenerator> list = Instance().generators;
    for (const SceneGenerator& generate : list) {
        json scratch;
        if (generate && generate(name, scratch)) return true;
    }
    return false;
}

bool Resources::BuildSceneFromData(const std::string& name) {
    std::string error;
    // The shared pointer keeps the scene data alive to the end of the build, even if a hook resets
    // the caches on the way.
    std::shared_ptr<const SceneData> scene = Instance().LoadScene(name, error);
    if (!scene) {
        Log::Write("engine: " + error);
        return false;
    }
    bool isComplete = true;
    // Runs before the batch opens, so the settings are in place by the time the first object's
    // hooks run.
    for (const SceneSettingsHook& apply : Instance().sceneSettingsHooks)
        apply(*scene);
    World::BeginBatch();
    for (const SceneData::Root& root : scene->roots) {
        InstanceBuilder builder;
        if (root.placed) {
            // Uses the placement's name and active state, not the template's clone name as
            // Instantiate does.
            Object* o = builder.Build(root.placed->Root(), root.name, nullptr, root.isActive);
            if (o) {
                Node& node = o->GetNode();
                node.SetPositionAndRotation(root.position, root.rotation);
                // Instantiate leaves the scale as the template has it, but a placement may
                // override it, so it is set here as well.
                node.SetLocalScale(root.scale);
                Remember(o, *root.placed);
            } else {
                Log::Write("engine: " + root.placed->File() + ": " + builder.Error());
                // One failed root does not stop the others: they are still built and the batch
                // still ends, but the result is false.
                isComplete = false;
            }
        } else if (!builder.Build(*root.object, root.object->name, nullptr, root.object->isActive)) {
            Log::Write("engine: " + scene->file + ": " + builder.Error());
            isComplete = false;
        }
    }
    World::EndBatch();
    return isComplete;
}

void Resources::InstallSceneBuilder() {
    World::SetSceneBuilder([](const std::string& name) { return BuildSceneFromData(name); });
    World::SetScenePreloader([](const std::string& name) { return PreloadScene(name); });
}

void Resources::OnSceneSettings(SceneSettingsHook hook) {
    // Empty hooks are dropped here because BuildSceneFromData calls each one without checking.
    if (hook) Instance().sceneSettingsHooks.push_back(std::move(hook));
}

// Position in the list is priority, since the search stops at the first generator that accepts a
// name.
void Resources::RegisterSceneGenerator(SceneGenerator generator, bool first) {
    auto& list = Instance().generators;
    if (first)
        list.insert(list.begin(), std::move(generator));
    else
        list.push_back(std::move(generator));
}

// Templates go before scenes, so when a scene is rejected for placing a bad template, the
// template's own line already stands above it in the report.
std::vector<std::string> Resources::ValidateAll(const std::vector<std::string>& generatedScenes) {
    std::vector<std::string> errors;
    const std::filesystem::path root = DataRoot();
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        errors.push_back("data root \"" + root.string() + "\" is not a folder");
        return errors;
    }
    // Resource paths of the .json files under a folder, sorted so that the report reads the same
    // on every machine.
    auto collect = [&root](const char* folder) {
        std::vector<std::string> paths;
        std::error_code walkError;
        const std::filesystem::path base = root / folder;
        if (!std::filesystem::is_directory(base, walkError)) return paths;
        // The error-code forms keep the walk from throwing on an unreadable folder. It then ends
        // early, and the paths found so far are still checked.
        for (auto it = std::filesystem::recursive_directory_iterator(base, walkError);
             !walkError && it != std::filesystem::recursive_directory_iterator(); it.increment(walkError)) {
            if (!it->is_regular_file(walkError) || it->path().extension() != ".json") continue;
            std::filesystem::path relative = std::filesystem::relative(it->path(), base, walkError);
            relative.replace_extension();
            // "Canvas/Canvas Play.json" becomes "Canvas/Canvas Play". The generic form has '/' on
            // every platform, which matters because IsValidPath refuses backslashes.
            paths.push_back(relative.generic_string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    State& s = Instance();
    for (const std::string& path : collect("templates")) {
        const State::TemplateEntry& entry = s.LoadTemplateEntry(path);
        // The error is read from the entry, so a template that failed before this call is reported
        // too, though it is not logged a second time.
        if (!entry.error.empty()) errors.push_back(entry.error);
    }
    std::vector<std::string> sceneNames = collect("scenes");
    sceneNames.insert(sceneNames.end(), generatedScenes.begin(), generatedScenes.end());
    for (const std::string& name : sceneNames) {
        std::string error;
        if (!s.LoadScene(name, error)) {
            // LoadScene only hands its error back, so it is logged here, whereas LoadTemplateEntry
            // does its own logging.
            Log::Write("engine: " + error);
            errors.push_back(error);
        }
    }
    return errors;
}

} // namespace engine
