#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Names.h"

namespace engine {

class Template;

// A template named by its resource path ("Tank", "Canvas/Canvas Play"), as a component field holds
// it. The template is loaded on first use and cached; copies are cheap. The path is kept once for the
// program's life (as object names are), so a component made in play that names a template costs
// nothing for it.
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::string_view resourcePath) : path(resourcePath) {}

    const std::string& Path() const { return path; }
    bool IsSet() const { return !path.empty(); }
    // Empty when unset, missing or bad; the load logs its one line the first time.
    std::shared_ptr<const Template> Get() const;

    bool operator==(const TemplateRef& other) const { return path.Str() == other.path.Str(); }

private:
    KeptText path;
    mutable std::shared_ptr<const Template> cached;
    // The resource cache it came from; a cache reset (tests, a new data root) makes it look again.
    mutable uint64_t cachedGeneration = 0;
};

} // namespace engine
