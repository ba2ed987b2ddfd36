/*
 * Locates the data root, reads and parses JSON files, and keeps the loaded templates and a record
 * of the instances built from them in one shared state. A template request passes the path check,
 * the file read, the JSON parse and ObjectParser in turn, and its outcome, good or bad, stays
 * cached until a reset. Instantiation builds the template's tree inside a World batch and notes
 * the template under the new root's handle. A reset drops all of this and bumps a generation
 * number, which tells template references that their own copy is stale.
 */
#include "engine/resources/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/Handle.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/platform/Executable.h"
#include "engine/resources/InstanceBuilder.h"
#include "engine/resources/ObjectParser.h"
#include "engine/resources/ResourcesState.h"

namespace engine {

using nlohmann::json;

namespace {
[[maybe_unused]] const bool kResetRegistered = (Statics::OnReset([] { Resources::ResetCaches(); }), true);

// Puts the index in the high 32 bits and the generation in the low ones: index 5, generation 2
// gives 0x500000002. Remember takes keys apart by the same layout, so the two must change
// together.
uint64_t KeyOf(Handle h) {
    return (static_cast<uint64_t>(h.index) << 32) | h.generation;
}

// Collects nothing; it is only asked where a file stops being valid JSON.
struct SyntaxErrorFinder {
    std::string message;
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const json::string_t&) { return true; }
    bool string(json::string_t&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(json::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    // Returning false ends the parse, while the other callbacks return true to let it run on to
    // this point. `message` stays empty if this is not called.
    bool parse_error(std::size_t, const std::string&, const json::exception& e) {
        message = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> "parse error at ..."
        if (size_t close = message.find("] "); message.rfind("[json.", 0) == 0 && close != std::string::npos)
            message = message.substr(close + 2);
        return false;
    }
};
} // namespace

// A function-local static is made on first use, so it is ready even for a call from another file's
// static initializer.
Resources::State& Resources::Instance() {
    static State state;
    return state;
}

// ---------------------------------------------------------------- files

bool Resources::State::ReadTextFile(const std::filesystem::path& file, std::string& text) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    // An empty file still succeeds: inserting nothing sets the fail bit on `buffer`, not on `in`.
    // The empty text is then turned down by ParseJson.
    return !in.bad();
}

bool Resources::State::ParseJson(const std::string& text, json& out, std::string& error) {
    out = json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (!out.is_discarded()) return true;
    // The parse without exceptions gives a discarded value but no reason, so the text is parsed
    // again just for the message. Both passes ignore comments; otherwise the second could stop at
    // a comment the first had accepted.
    SyntaxErrorFinder finder;
    json::sax_parse(text, &finder, json::input_format_t::json, true, true);
    error = "bad JSON: " + (finder.message.empty() ? std::string("not a JSON document") : finder.message);
    return false;
}

void Resources::SetDataRoot(std::filesystem::path root) {
    State& s = Instance();
    // The reset also clears rootOverride, so it has to come before the new root is stored, or that
    // root would be lost.
    ResetCaches();
    s.rootOverride = std::move(root);
}

std::filesystem::path Resources::DataRoot() {
    const State& s = Instance();
    if (!s.rootOverride.empty()) return s.rootOverride;
    return DefaultDataRoot();
}

std::filesystem::path Resources::DefaultDataRoot() {
    // Read on every call, unlike the folder search below, which runs once. A variable set to
    // nothing counts as unset.
    if (const char* env = std::getenv("IRONHULL_DATA"); env && *env) return env;
    // The executable does not move while it runs: look once.
    static const std::filesystem::path besideExecutable = [] {
        const std::filesystem::path dir = Executable::Directory();
        if (dir.empty()) return std::filesystem::path("data");
        std::error_code ec;
        for (const std::filesystem::path& candidate : {dir / "data", dir / IRONHULL_INSTALLED_DATA})
            if (std::filesystem::is_directory(candidate, ec)) return candidate.lexically_normal();
        return dir / "data";
    }();
    return besideExecutable;
}

// Checks one segment between slashes per turn. "Canvas/Canvas Play" passes with two; "/Tank",
// "Tank/" and "a//b" each hold an empty segment and fail.
bool Resources::IsValidPath(std::string_view path) {
    if (path.empty() || path.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool Resources::Exists(std::string_view path) {
    if (!IsValidPath(path)) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(DataRoot() / "templates" / (std::string(path) + ".json"), ec);
}

// ---------------------------------------------------------------- templates

const Resources::State::TemplateEntry& Resources::State::LoadTemplateEntry(std::string_view pathView) {
    if (auto it = templates.find(pathView); it != templates.end()) return it->second;
    const std::string path(pathView);
    // The entry goes in before the file is read, so a failure is remembered too, and a request for
    // the same path during the parse finds this unfinished entry with nothing loaded instead of
    // starting over. `entry` is used again after the parse, so the container must keep references
    // valid across inserts.
    TemplateEntry& entry = templates[path];
    const std::string file = "data/templates/" + path + ".json";
    std::string text;
    json j;
    std::string error;
    if (!IsValidPath(path)) {
        entry.error = "invalid template path \"" + path + "\"";
    } else if (!ReadTextFile(DataRoot() / "templates" / (path + ".json"), text)) {
        entry.error = file + ": template \"" + path + "\" not found";
    } else if (!ParseJson(text, j, error)) {
        entry.error = file + ": " + error;
    } else {
        ObjectParser parser;
        // The last segment serves as the root's default name: "Canvas/Canvas Play" gives "Canvas
        // Play", and "Tank", having no slash, is taken whole.
        const std::string fileName =
            path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        if (std::unique_ptr<ObjectData> root = parser.Parse(j, "", fileName))
            entry.loaded = std::make_shared<const Template>(path, file, std::move(root));
        else
            entry.error = file + ": " + parser.Error();
    }
    if (!entry.error.empty()) Log::Write("engine: " + entry.error);
    return entry;
}

std::shared_ptr<const Template> Resources::LoadTemplate(std::string_view path) {
    return Instance().LoadTemplateEntry(path).loaded;
}

std::shared_ptr<const Template> TemplateRef::Get() const {
    if (path.empty()) return nullptr;
    // A null result never counts as a hit, so a reference to a bad template asks again each time
    // and gets the remembered failure from the cache.
    if (cached && cachedGeneration == Resources::CacheGeneration()) return cached;
    cached = Resources::LoadTemplate(path);
    cachedGeneration = Resources::CacheGeneration();
    return cached;
}

// ---------------------------------------------------------------- instances

void Resources::Remember(Object* root, const Template& source) {
    State& s = Instance();
    // Records of destroyed roots are not removed one by one but swept out when the table reaches
    // sweepAt. The next limit is twice the survivors and at least 256, so 100 survivors give 256
    // and 300 give 600, which keeps full walks rare.
    if (s.instances.size() >= s.sweepAt) {
        for (auto it = s.instances.begin(); it != s.instances.end();) {
            Handle h{static_cast<uint32_t>(it->first >> 32), static_cast<uint32_t>(it->first)};
            it = HandleTable::Resolve(h) ? std::next(it) : s.instances.erase(it);
        }
        s.sweepAt = std::max<size_t>(256, s.instances.size() * 2);
    }
    // Templates come from the cache as shared objects; one made by hand has no owner to share.
    if (std::shared_ptr<const Template> owner = source.weak_from_this().lock())
        s.instances[KeyOf(root->GetHandle())] = std::move(owner);
}

std::shared_ptr<const Template> Resources::TemplateOf(const Object* instanceRoot) {
    if (!instanceRoot || instanceRoot->IsDestroyed()) return nullptr;
    const State& s = Instance();
    // The generation is part of the key, so an object with the same index but another generation
    // does not find the old record.
    auto it = s.instances.find(KeyOf(instanceRoot->GetHandle()));
    return it == s.instances.end() ? nullptr : it->second;
}

Object* Resources::Instantiate(const Template& source, glm::vec3 position, glm::quat rotation, Node* parent) {
    World::BeginBatch();
    InstanceBuilder builder;
    Object* root = builder.Build(source.Root(), source.CloneName(), parent, source.IsRootActive());
    if (!root) {
        World::EndBatch();
        Log::Write("engine: " + source.File() + ": " + builder.Error());
        return nullptr;
    }
    root->GetNode().SetPositionAndRotation(position, rotation);
    // Pose and record are both set before the batch ends, so hooks that run from EndBatch already
    // see the root in place and can ask TemplateOf about it.
    Remember(root, source);
    World::EndBatch();
    return root;
}

Object* Resources::Instantiate(const TemplateRef& source, glm::vec3 position, glm::quat rotation,
                               Node* parent) {
    if (!source.IsSet()) {
        Log::Write("engine: Instantiate with an empty template reference");
        return nullptr;
    }
    // Holding the pointer here keeps the template alive through the build, even if a hook resets
    // the caches meanwhile.
    std::shared_ptr<const Template> t = source.Get();
    return t ? Instantiate(*t, position, rotation, parent) : nullptr;
}

Object* Resources::Instantiate(std::string_view path, glm::vec3 position, glm::quat rotation, Node* parent) {
    std::shared_ptr<const Template> t = LoadTemplate(path);
    return t ? Instantiate(*t, position, rotation, parent) : nullptr;
}

// ---------------------------------------------------------------- caches

void Resources::ResetCaches() {
    State& s = Instance();
    // An overridden data root is forgotten along with the caches, while scene generators and
    // settings hooks stay registered. Live instances remain, but TemplateOf no longer knows them.
    s.rootOverride.clear();
    s.templates.clear();
    s.scenes.clear();
    s.instances.clear();
    s.sweepAt = 256;
    ++s.generation;
}

uint64_t Resources::CacheGeneration() {
    return Instance().generation;
}

} // namespace engine
