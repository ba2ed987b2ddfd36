/*
 * Resolves the Linux link /proc/self/exe without throwing; a failure gives an empty path.
 */
#include "engine/platform/Executable.h"

#include <system_error>

namespace engine {

std::filesystem::path Executable::Directory() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    return self.parent_path();
}

} // namespace engine
