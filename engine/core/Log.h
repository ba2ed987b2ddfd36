#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Plain log lines. The game's own lines are compared exactly by tests, so the engine prefixes its own
// diagnostics with "engine: " and captures can leave them out.
struct Log {
    static void Write(std::string_view line);

    // Lines are kept in order from StartCapture until StopCapture (or a test reset).
    static void StartCapture();
    static void StopCapture();
    static bool IsCapturing();
    static std::vector<std::string> Captured(bool withEngineLines = true);
    static void ClearCaptured();

    // Tests and the headless bot keep stderr quiet; captured lines are kept either way.
    static void SetEcho(bool echo);
};

} // namespace engine
