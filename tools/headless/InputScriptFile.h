#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/input/Key.h"

namespace headless {

// An input script for a headless run: one event a line, at a game time in seconds since the run
// began (a time that runs on while the game is paused, so that a script can resume it), with positions in the
// 1280x720 reference layout (origin at the top left, y down):
//
//   1.5 click 640 360          left button down at the point, up one frame later
//   2.0 key Escape             a key tapped (the key names of engine::KeyName)
//   3.0 text Commander         text typed, the rest of the line as it stands
//   4.0 hold W 2.5             a key held for 2.5 s
//   5.0 touch 1 down 100 600   finger 1 down (or move, up) at the point
//
// Blank lines and lines starting with '#' are skipped. Events at one time run in the order written.
class InputScriptFile {
public:
    static constexpr float kLayoutWidth = 1280.f;
    static constexpr float kLayoutHeight = 720.f;

    // False with the first fault in `error`, as "FILE:LINE: what is wrong".
    bool Load(const std::filesystem::path& file, std::string& error);
    bool Parse(std::string_view text, std::string_view source, std::string& error);

    // The time of the last event, a hold's end included.
    double EndTime() const;
    // Queues the input due by `time`, seconds since the run began; call once before every frame.
    void Feed(double time);

private:
    struct Event {
        double time = 0.0;
        int line = 0;
        std::function<void()> action;
    };
    std::vector<Event> events;
    size_t next = 0;
    // What the last frame's events left for the next one: a click's release.
    std::vector<std::function<void()>> nextFrame;
};

// The reference layout's point on the screen, in the input's pixels (origin at the bottom left).
glm::vec2 LayoutToScreen(glm::vec2 point);

} // namespace headless
