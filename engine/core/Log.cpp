/*
 * Sends each line to a capture buffer, to stderr, or to both, as two independent flags in one
 * shared state decide.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

namespace {
struct LogState {
    bool capturing = false;
    bool echo = true;
    std::vector<std::string> lines;
};
LogState& State() {
    // Built on first use, so a static initialiser elsewhere can log.
    static LogState state;
    return state;
}
} // namespace

void Log::Write(std::string_view line) {
    LogState& s = State();
    if (s.capturing) s.lines.emplace_back(line);
    if (s.echo) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
}

void Log::StartCapture() { State().capturing = true; }
// The lines stay readable, and a later capture appends to them unless they are cleared.
void Log::StopCapture() { State().capturing = false; }
bool Log::IsCapturing() { return State().capturing; }
void Log::ClearCaptured() { State().lines.clear(); }
void Log::SetEcho(bool echo) { State().echo = echo; }

std::vector<std::string> Log::Captured(bool withEngineLines) {
    std::vector<std::string> out;
    for (const std::string& line : State().lines) {
        // Searching back from position 0 tests the prefix alone.
        if (!withEngineLines && line.rfind("engine: ", 0) == 0) continue;
        out.push_back(line);
    }
    return out;
}

} // namespace engine
