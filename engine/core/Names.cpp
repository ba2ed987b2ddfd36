#include "engine/core/Names.h"

#include <functional>
#include <unordered_set>

#include "engine/core/TextHash.h"

namespace engine {

const std::string& KeptName(std::string_view text) {
    // Never destroyed: an object freed while the program exits still reads its name.
    static auto* kept = new std::unordered_set<std::string, TextHash, std::equal_to<>>();
    auto it = kept->find(text);
    if (it == kept->end()) it = kept->emplace(text).first;
    return *it;
}

} // namespace engine
