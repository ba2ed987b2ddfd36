/*
 * Finds an object in a template tree by a path of child names: Resolve picks the object to start
 * from, and Find walks down from it one segment at a time.
 */
#include "engine/resources/ObjectData.h"

namespace engine {

const ObjectData* ObjectData::Find(std::string_view path) const {
    if (path.empty() || path == ".") return this;
    if (path.substr(0, 2) == "./") path.remove_prefix(2);
    const ObjectData* at = this;
    while (at && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        const ObjectData* next = nullptr;
        for (const ObjectData& child : at->children)
            if (child.name == segment) {
                next = &child;
                break;
            }
        at = next;
        // Without a slash the segment was the whole rest, so an empty path ends the loop; "A/B"
        // leaves "B" for the next turn.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

const ObjectData* ObjectData::Resolve(const ObjectData& root, const ObjectData* scope,
                                      std::string_view path) {
    if (!path.empty() && path.front() == '/') return root.Find(path.substr(1));
    return (scope ? scope : &root)->Find(path);
}

} // namespace engine
