/*
 * Builds save addresses in a string made on the first call and never deleted. Neither argument may
 * view an earlier result, which is overwritten first.
 */
#include "game/core/progress/SaveAddress.h"

#include <string>

#include "game/core/manager/Manager.h"

namespace game {

std::string_view SaveAddress(std::string_view key, std::string_view suffix) {
    static std::string& address = []() -> std::string& {
        auto* kept = new std::string;
        kept->reserve(128);
        return *kept;
    }();
    address.assign(Manager::kSaveAddress);
    address.append(key);
    address.append(suffix);
    return address;
}

} // namespace game
