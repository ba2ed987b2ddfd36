#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

// The clip player leaves out the pose of the moved nodes that only draw while the frames are not drawn
// (the bot's headless runs), whatever else the player moves. That holds only while no other component
// of the template names one of those nodes: a field that does (a muzzle, a centre, a weak spot's
// marker) reads the pose, and the runs would play differently. This walks the shipped templates as their data stands.

// The list under `key`, or an empty one: data files hold other shapes too.
const json& Items(const json& node, const char* key) {
    static const json kNone = json::array();
    if (!node.is_object() || !node.contains(key) || !node[key].is_array()) return kNone;
    return node[key];
}

std::string TextOf(const json& node, const char* key) {
    return node.is_object() && node.contains(key) && node[key].is_string() ? node[key].get<std::string>()
                                                                            : std::string();
}

const json* ChildAt(const json& node, const std::string& path) {
    const json* at = &node;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t slash = std::min(path.find('/', from), path.size());
        const std::string name = path.substr(from, slash - from);
        const json* next = nullptr;
        for (const json& child : Items(*at, "children"))
            if (TextOf(child, "name") == name) next = &child;
        if (!next) return nullptr;
        at = next;
        from = slash + 1;
    }
    return at;
}

// The node carries only meshes; below it every node carries exactly one, save the moved ones, which
// may be bare.
bool OnlyDraws(const json& node, const std::vector<const json*>& moved) {
    const json& components = Items(node, "components");
    for (const json& c : components)
        if (TextOf(c, "type") != "MeshRenderer") return false;
    if (components.size() != 1 && std::find(moved.begin(), moved.end(), &node) == moved.end()) return false;
    for (const json& child : Items(node, "children"))
        if (!OnlyDraws(child, moved)) return false;
    return true;
}

void NamesBelow(const json& node, const std::string& path, std::set<std::string>& out) {
    out.insert(path);
    out.insert(TextOf(node, "name"));
    for (const json& child : Items(node, "children"))
        NamesBelow(child, path + "/" + TextOf(child, "name"), out);
}

void Strings(const json& v, std::set<std::string>& out) {
    if (v.is_string()) out.insert(v.get<std::string>());
    if (v.is_array() || v.is_object())
        for (const json& x : v) Strings(x, out);
}

void FieldStrings(const json& node, std::set<std::string>& out) {
    for (const json& c : Items(node, "components"))
        if (c.is_object() && TextOf(c, "type") != "ClipPlayer")
            for (auto it = c.begin(); it != c.end(); ++it)
                if (it.key() != "type") Strings(it.value(), out);
    for (const json& child : Items(node, "children")) FieldStrings(child, out);
}

// Every player in `node` and below with a moved node that only draws, with the names of those nodes
// and of all below them.
void UndrawnPlayers(const json& node, std::vector<std::set<std::string>>& out) {
    for (const json& c : Items(node, "components")) {
        if (TextOf(c, "type") != "ClipPlayer") continue;
        std::vector<std::pair<std::string, const json*>> targets;
        for (const json& clip : Items(c, "clips"))
            for (const json& track : Items(clip, "tracks")) {
                const std::string path = TextOf(track, "target");
                targets.emplace_back(path, path.empty() ? nullptr : ChildAt(node, path));
            }
        std::vector<const json*> movedNodes;
        for (const auto& [path, target] : targets) movedNodes.push_back(target);
        std::set<std::string> moved;
        for (const auto& [path, target] : targets)
            if (target && OnlyDraws(*target, movedNodes)) NamesBelow(*target, path, moved);
        if (!moved.empty()) out.push_back(moved);
    }
    for (const json& child : Items(node, "children")) UndrawnPlayers(child, out);
}

TEST(UndrawnPoseDataTest, NoFieldOfTheShippedTemplatesNamesANodeWhosePoseIsLeftOut) {
    int players = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(IRONHULL_DATA_DIR) / "templates")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const json t = json::parse(in, nullptr, false, true);
        ASSERT_FALSE(t.is_discarded()) << entry.path();
        std::vector<std::set<std::string>> undrawn;
        UndrawnPlayers(t, undrawn);
        if (undrawn.empty()) continue;
        std::set<std::string> named;
        FieldStrings(t, named);
        for (const std::set<std::string>& moved : undrawn) {
            ++players;
            for (const std::string& name : moved)
                EXPECT_FALSE(named.count(name)) << entry.path().filename() << " names \"" << name << "\"";
        }
    }
    // The swarm's footmen and the walkers are among them: the walk below is not empty.
    EXPECT_GT(players, 5);
}

} // namespace
