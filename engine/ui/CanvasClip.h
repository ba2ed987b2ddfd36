#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/resources/HandlerBinding.h"

namespace engine {

class FieldReader;

// A screen animation: tweens of elements below the animator's object and events at set times. A clip
// is written inside the animator's entry in a template, or in data/animations/<path>.json so that
// screens that slide and fade alike can share it; the form is the same:
//
//   { "length": 0.35,
//     "tracks": [ { "target": "Panel", "property": "offset", "ease": "smooth",
//                   "keys": [[0, -900, 0], [0.35, 0, 0]] },
//                 { "property": "alpha", "keys": [[0, 0], [0.35, 1]] } ],
//     "events": [ { "time": 0.35, "handler": "CanvasEntity.OnAnimEnd" } ] }
//
// A key is [time, value...]. Properties and their values: "offset" (x, y in reference units, on the
// target's RectTransform), "scale" (one number, or x and y; RectTransform), "rotation" (degrees,
// counter-clockwise; RectTransform), "alpha" (the target's CanvasGroup) and "color" (r, g, b(, a); the
// target's Image, else its Text). A track's target is an object path below the animator, "." (the
// default) for its own object. An event's handler is a handler binding like a control's, its path
// taken inside the template. "loop": true repeats the clip. Without "length" the clip lasts until its
// last key or event; an event later than the length fires at the last frame.
class CanvasClip {
public:
    enum class Property { Offset, Scale, Rotation, Alpha, Color };
    enum class Ease { Linear, Smooth };
    struct Key {
        float time = 0.f;
        glm::vec4 value{0.f};
    };
    struct Track {
        std::string target = ".";
        Property property = Property::Offset;
        Ease ease = Ease::Linear;
        std::vector<Key> keys;
        // Keys are held before the first and after the last.
        glm::vec4 Sample(float time) const;
    };
    struct Event {
        float time = 0.f;
        HandlerBinding handler;
    };

    // The form data is read in; FromRecord checks it.
    struct TrackRecord {
        std::string target = ".";
        Property property = Property::Offset;
        Ease ease = Ease::Linear;
        std::vector<std::vector<float>> keys;
    };
    struct EventRecord {
        float time = 0.f;
        HandlerBinding handler;
    };
    struct Record {
        float length = -1.f;
        bool loop = false;
        std::vector<TrackRecord> tracks;
        std::vector<EventRecord> events;
        bool IsEmpty() const { return tracks.empty() && events.empty() && length < 0.f; }
    };

    std::string name;
    float length = 0.f;
    bool isLooping = false;
    std::vector<Track> tracks;
    std::vector<Event> events;

    // A checked clip, or null with the reason in `error`.
    static std::shared_ptr<CanvasClip> FromRecord(const Record& record, const std::string& name,
                                                  std::string& error);
    static std::shared_ptr<CanvasClip> Parse(const nlohmann::json& data, const std::string& name,
                                             std::string& error);
    // data/animations/<path>.json, cached by path; a missing or bad file logs one line and gives null,
    // with the file and the reason in `error` when it is given.
    static std::shared_ptr<const CanvasClip> Load(const std::string& path, std::string* error = nullptr);
    // Makes a clip available under a path without a file (tests, clips built in code).
    static void Define(const std::string& path, std::shared_ptr<const CanvasClip> clip);
    static void ClearCache();
};

void ReadFields(CanvasClip::TrackRecord& track, FieldReader& f);
void ReadFields(CanvasClip::EventRecord& event, FieldReader& f);
void ReadFields(CanvasClip::Record& clip, FieldReader& f);

} // namespace engine
