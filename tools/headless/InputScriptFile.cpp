/*
 * Turns the text of an input script into a time-ordered list of closures and plays them into
 * InputScript as the game clock advances. Load reads the whole file and hands it to Parse, which
 * checks each line and stores what it asks for as one event, or two for a hold. Feed then walks
 * the sorted list with a cursor that only moves forward, so its times should not run backwards. A
 * click leaves its release in a second list, which the following Feed empties first.
 */
#include "tools/headless/InputScriptFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "engine/input/InputScript.h"
#include "engine/platform/Screen.h"

namespace headless {

namespace {

using engine::InputScript;

// The views point into `line` and hold no copy, so they last only as long as the text under it.
// Parse also relies on this to find a word's offset in its line.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        // Blanks at the end of a line leave i and j equal, and no empty word is added. Parse can
        // therefore call front() on the first word.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// The whole word must be used up: "2.5" passes as a double, while "2.5s" stops at the "s" and
// fails.
template <class T> bool Number(std::string_view word, T& out) {
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size();
}

// Case is ignored, so "escape" finds Escape. The search starts at 1, so the key with value 0 can't
// be named, and `out` is left alone when nothing matches.
bool KeyOf(std::string_view name, engine::Key& out) {
    auto lower = [](std::string_view s) {
        std::string r(s);
        for (char& c : r)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return r;
    };
    const std::string wanted = lower(name);
    for (int i = 1; i < engine::kKeyCount; ++i) {
        const auto key = static_cast<engine::Key>(i);
        if (lower(engine::KeyName(key)) == wanted) {
            out = key;
            return true;
        }
    }
    return false;
}

} // namespace

// Scales each axis on its own and turns y over. On a 1920x1080 screen the layout point (640, 180)
// becomes x = 960 and y = 1080 - 270 = 810.
glm::vec2 LayoutToScreen(glm::vec2 point) {
    const auto w = static_cast<float>(engine::Screen::Width());
    const auto h = static_cast<float>(engine::Screen::Height());
    return {point.x * w / InputScriptFile::kLayoutWidth, h - point.y * h / InputScriptFile::kLayoutHeight};
}

// When the file can't be opened, Parse isn't reached and the events loaded before stay in place.
bool InputScriptFile::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string(), error);
}

// Replaces whatever was loaded and rewinds the cursor. A click's action keeps `this`, so the
// object must stay at the same address from here until its events have run.
bool InputScriptFile::Parse(std::string_view text, std::string_view source, std::string& error) {
    events.clear();
    nextFrame.clear();
    next = 0;
    int lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may have no newline. Without this test npos + 1 would wrap to 0 and the
        // same text would be read again without end.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> w = Words(line);
        if (w.empty() || w[0].front() == '#') continue;
        // Drops the events of the lines already read, so a faulty script leaves nothing for Feed
        // to play.
        auto fail = [&](const std::string& what) {
            error = std::string(source) + ":" + std::to_string(lineNumber) + ": " + what;
            events.clear();
            return false;
        };
        Event e;
        e.line = lineNumber;
        // Written as a negated >= so that a NaN, which from_chars accepts, is refused along with
        // negative times.
        if (!Number(w[0], e.time) || !(e.time >= 0.0))
            return fail("the line must start with a game time in seconds, not \"" + std::string(w[0]) + "\"");
        if (w.size() < 2) return fail("an event is missing after the time");
        const std::string_view verb = w[1];
        // The point must be the last thing on the line, so extra words fail too. The edges count
        // as inside: 1280 720 is accepted.
        auto point = [&](size_t at, glm::vec2& out) {
            if (w.size() != at + 2) return false;
            if (!Number(w[at], out.x) || !Number(w[at + 1], out.y)) return false;
            return out.x >= 0.f && out.x <= kLayoutWidth && out.y >= 0.f && out.y <= kLayoutHeight;
        };
        const std::string inLayout = "an x and a y within the 1280x720 layout";
        if (verb == "click") {
            glm::vec2 p;
            if (!point(2, p)) return fail("click takes " + inLayout);
            // The point is converted when the event runs, not here, so it follows the screen size
            // of that moment.
            e.action = [this, p] {
                InputScript::MoveMouseTo(LayoutToScreen(p));
                InputScript::PressMouseButton(engine::MouseButton::Left);
                nextFrame.push_back([] { InputScript::ReleaseMouseButton(engine::MouseButton::Left); });
            };
        } else if (verb == "key" || verb == "hold") {
            const size_t words = verb == "key" ? 3 : 4;
            engine::Key key = engine::Key::Unknown;
            if (w.size() != words)
                return fail(std::string(verb) +
                            (verb == "key" ? " takes a key name" : " takes a key name and seconds"));
            if (!KeyOf(w[2], key)) return fail("no key is called \"" + std::string(w[2]) + "\"");
            if (verb == "key") {
                e.action = [key] { InputScript::TapKey(key); };
            } else {
                double seconds = 0.0;
                if (!Number(w[3], seconds) || !(seconds > 0.0))
                    return fail("hold takes a time above 0 seconds");
                // A hold becomes two events: the press is stored here, and `e` is then reused for
                // the release, which the push at the end of the loop stores. "4.0 hold W 2.5"
                // presses at 4.0 and releases at 6.5.
                e.action = [key] { InputScript::PressKey(key); };
                events.push_back(e);
                e.time += seconds;
                e.action = [key] { InputScript::ReleaseKey(key); };
            }
        } else if (verb == "text") {
            // The rest of the line after one space, spaces inside kept.
            const size_t at = static_cast<size_t>(verb.data() - line.data()) + verb.size();
            // Needed before the substr below, which throws when its start lies past the end of the
            // line.
            if (at >= line.size()) return fail("text takes the text to type");
            std::string typed(line.substr(at + 1));
            if (typed.empty()) return fail("text takes the text to type");
            e.action = [typed] { InputScript::TypeText(typed); };
        } else if (verb == "touch") {
            int finger = 0;
            glm::vec2 p;
            // The count is tested first because w[2] and w[3] are read before point() checks the
            // exact length.
            if (w.size() < 4 || !Number(w[2], finger) || finger < 0)
                return fail("touch takes a finger number, down, move or up, and a point");
            const std::string_view phase = w[3];
            if (phase != "down" && phase != "move" && phase != "up")
                return fail("a touch is down, move or up, not \"" + std::string(phase) + "\"");
            if (!point(4, p)) return fail("touch takes " + inLayout);
            if (phase == "down")
                e.action = [finger, p] { InputScript::TouchDown(finger, LayoutToScreen(p)); };
            else if (phase == "move")
                e.action = [finger, p] { InputScript::TouchMove(finger, LayoutToScreen(p)); };
            else
                e.action = [finger, p] { InputScript::TouchUp(finger, LayoutToScreen(p)); };
        } else {
            return fail("unknown event \"" + std::string(verb) + "\" (click, key, text, hold or touch)");
        }
        events.push_back(std::move(e));
    }
    // A hold's release was stored next to its press and has to move to its own time. The sort must
    // be stable to keep events of equal time in script order.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return true;
}

// The list is sorted, so the last entry is the latest. A click's release isn't counted: it needs
// one more Feed after this time.
double InputScriptFile::EndTime() const {
    return events.empty() ? 0.0 : events.back().time;
}

void InputScriptFile::Feed(double time) {
    std::vector<std::function<void()>> left;
    // Emptied before the new events run, so that a release added by a click below waits for the
    // next call and the button stays down for a frame.
    left.swap(nextFrame);
    for (const auto& action : left)
        action();
    // A frame's clock may land a hair short of a time written in the script.
    constexpr double kSlack = 1e-6;
    // A long frame runs everything that has fallen due in one call, in order.
    for (; next < events.size() && events[next].time <= time + kSlack; ++next)
        events[next].action();
}

} // namespace headless
