#pragma once

#include <filesystem>

namespace engine {

// Where the running program lives, so that what it ships with is found beside it wherever it is
// installed or started from.
class Executable {
public:
    // The folder holding the executable; empty when the system does not say.
    static std::filesystem::path Directory();
};

} // namespace engine
