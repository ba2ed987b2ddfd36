#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Names.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneData.h"

namespace engine {

// The caches behind Resources, shared by its source files.
struct Resources::State {
    struct TemplateEntry {
        std::shared_ptr<const Template> loaded;
        // The error line without "engine: ", when the load failed.
        std::string error;
    };

    std::filesystem::path rootOverride;
    // Looked up by the caller's text: a template asked for again in play makes no string.
    std::unordered_map<std::string, TemplateEntry, TextHash, std::equal_to<>> templates;
    std::unordered_map<std::string, std::shared_ptr<const SceneData>> scenes;
    std::vector<SceneGenerator> generators;
    std::vector<SceneSettingsHook> sceneSettingsHooks;
    // Instance roots (by handle) to the template they came from. Entries of destroyed objects are
    // swept out as the table grows.
    // An entry per instance made, in play too: its nodes come from the list recycler.
    std::unordered_map<uint64_t, std::shared_ptr<const Template>, std::hash<uint64_t>, std::equal_to<uint64_t>,
                       ListAllocator<std::pair<const uint64_t, std::shared_ptr<const Template>>>>
        instances;
    size_t sweepAt = 256;
    uint64_t generation = 1;

    const TemplateEntry& LoadTemplateEntry(std::string_view name);
    // Null with `error` set when the scene is missing or bad.
    std::shared_ptr<const SceneData> LoadScene(const std::string& name, std::string& error);

    // The file's text, or false when it cannot be read.
    static bool ReadTextFile(const std::filesystem::path& file, std::string& text);
    // Parses with comments allowed; on a syntax error, false with nlohmann's description of where.
    static bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error);
};

} // namespace engine
