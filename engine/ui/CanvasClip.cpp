/*
 * Builds animation clips from data and samples them. JSON read by Load or handed to Parse becomes
 * a Record, while clips written inline in a template fill the same Record through ReadFields; both
 * then go through FromRecord, which checks the keys, settles the length and sorts the events. Load
 * keeps its results by path in one shared cache, failures included, until ClearCache empties it.
 * Clips given to Define sit in that cache too and are looked up before any file.
 */
#include "engine/ui/CanvasClip.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/resources/FieldReader.h"
#include "engine/resources/Resources.h"
#include "engine/resources/UiEvent.h"

namespace engine {

using nlohmann::json;

namespace {
// The three maps are keyed by clip path. std::less<> lets them be searched with other string types
// without building a std::string.
struct Cache {
    // Holds null for a path that failed, so that it is not tried again.
    std::map<std::string, std::shared_ptr<const CanvasClip>, std::less<>> loaded;
    std::map<std::string, std::shared_ptr<const CanvasClip>, std::less<>> defined;
    // The reason for each null in loaded, repeated to later callers who ask for it.
    std::map<std::string, std::string, std::less<>> errors;
};

// Built on first use, so it does not depend on the order in which static objects of different
// files are set up.
Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Only the initializer matters: it runs at startup and hooks the cache to the reset of statics.
// The value itself is not read.
[[maybe_unused]] const bool kResetRegistered = [] {
    Statics::OnReset([] { CanvasClip::ClearCache(); });
    return true;
}();

// Used by both ways of reading a track and by the error messages. A new property needs a name here
// and a case in KeyValue, in ValueForm and in the animator's binding and sampling.
const EnumNames<CanvasClip::Property> kPropertyNames = {{"offset", CanvasClip::Property::Offset},
                                                        {"scale", CanvasClip::Property::Scale},
                                                        {"rotation", CanvasClip::Property::Rotation},
                                                        {"alpha", CanvasClip::Property::Alpha},
                                                        {"color", CanvasClip::Property::Color}};

const char* PropertyName(CanvasClip::Property p) {
    // The names come from string literals, so data() ends in a null character and can be returned
    // as a C string.
    for (const auto& [name, value] : kPropertyNames)
        if (value == p) return name.data();
    return "?";
}

// The value of one key from the numbers after its time.
bool KeyValue(CanvasClip::Property p, const std::vector<float>& key, glm::vec4& out) {
    // On an empty key this subtraction would wrap around to a huge count, so callers must rule
    // that out first, as FromRecord does.
    size_t n = key.size() - 1;
    const float* v = key.data() + 1;
    // One infinite or NaN number would spread through every blend with its neighbors, so the whole
    // key is refused.
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    switch (p) {
    case CanvasClip::Property::Alpha:
    case CanvasClip::Property::Rotation:
        if (n != 1) return false;
        out = glm::vec4(v[0], 0.f, 0.f, 0.f);
        return true;
    case CanvasClip::Property::Scale:
        // One number scales both axes alike: [0, 2] gives 2 by 2. Any other count falls through to
        // the rule for offsets, which takes exactly two.
        if (n == 1) {
            out = glm::vec4(v[0], v[0], 0.f, 0.f);
            return true;
        }
        [[fallthrough]];
    case CanvasClip::Property::Offset:
        if (n != 2) return false;
        out = glm::vec4(v[0], v[1], 0.f, 0.f);
        return true;
    case CanvasClip::Property::Color:
        if (n != 3 && n != 4) return false;
        // A color without a fourth number is opaque.
        out = glm::vec4(v[0], v[1], v[2], n == 4 ? v[3] : 1.f);
        return true;
    }
    return false;
}

const char* ValueForm(CanvasClip::Property p) {
    switch (p) {
    case CanvasClip::Property::Alpha:
        return "[time, alpha]";
    case CanvasClip::Property::Rotation:
        return "[time, degrees]";
    case CanvasClip::Property::Scale:
        return "[time, s] or [time, x, y]";
    case CanvasClip::Property::Offset:
        return "[time, x, y]";
    case CanvasClip::Property::Color:
        return "[time, r, g, b] or [time, r, g, b, a]";
    }
    return "?";
}

// A handler as data writes it: "Class.Method" or { "target", "method", "argument" }.
bool ParseBinding(const json& v, HandlerBinding& b, std::string& error) {
    if (v.is_string()) {
        b.method = v.get_ref<const std::string&>();
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            const json& item = it.value();
            if (it.key() == "method" && item.is_string())
                b.method = item.get_ref<const std::string&>();
            else if (it.key() == "target" && item.is_string())
                b.target = item.get_ref<const std::string&>();
            else if (it.key() == "argument") {
                // The order of the tests matters, because is_number is also true for integers: 3
                // must be caught as an int before the float test, while 3.0 becomes a float. A
                // null leaves the argument as it was.
                if (item.is_boolean())
                    b.argument = item.get<bool>();
                else if (item.is_number_integer())
                    b.argument = static_cast<int>(item.get<long long>());
                else if (item.is_number())
                    b.argument = static_cast<float>(item.get<double>());
                else if (item.is_string())
                    b.argument = item.get<std::string>();
                else if (!item.is_null()) {
                    error = "argument: expected a bool, a number or a string";
                    return false;
                }
            } else {
                error = "unknown key \"" + it.key() + "\"";
                return false;
            }
        }
    } else {
        error = "expected \"Class.Method\" or { \"target\", \"method\", \"argument\" }";
        return false;
    }
    if (b.method.Str().find('.') == std::string::npos) {
        error = "\"" + b.method.Str() + "\": expected \"Class.Method\"";
        return false;
    }
    // An unknown handler is refused while reading, not when its event fires, so handlers must be
    // registered before the clips that name them are parsed.
    if (!UiHandlers::Find(b.method)) {
        error = "unknown UI handler \"" + b.method.Str() + "\"";
        return false;
    }
    return true;
}

// Strict on purpose of catching typing errors: an unknown field or a wrong kind of value fails the
// whole record, with the place named in the error. Fields left out keep the defaults of the
// Record. On failure the record may be half filled, and Parse throws it away. A field added here
// must also be added to ReadFields, or inline clips will not accept it.
bool ParseRecord(const json& data, CanvasClip::Record& r, std::string& error) {
    auto fail = [&](std::string why) {
        error = std::move(why);
        return false;
    };
    if (!data.is_object()) return fail("expected an object");
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "length") {
            if (!v.is_number()) return fail("length: expected a number");
            r.length = static_cast<float>(v.get<double>());
        } else if (key == "loop") {
            if (!v.is_boolean()) return fail("loop: expected true or false");
            r.loop = v.get<bool>();
        } else if (key == "tracks") {
            if (!v.is_array()) return fail("tracks: expected an array");
            for (size_t i = 0; i < v.size(); ++i) {
                const json& t = v[i];
                std::string where = "tracks[" + std::to_string(i) + "]";
                if (!t.is_object()) return fail(where + ": expected an object");
                CanvasClip::TrackRecord track;
                for (auto f = t.begin(); f != t.end(); ++f) {
                    // Name and kind are tested together, so a known field with the wrong kind of
                    // value ends in the error at the bottom of the chain.
                    if (f.key() == "target" && f.value().is_string()) {
                        track.target = f.value().get<std::string>();
                    } else if (f.key() == "property" && f.value().is_string()) {
                        bool known = false;
                        for (const auto& [n, p] : kPropertyNames)
                            if (f.value().get<std::string>() == n) track.property = p, known = true;
                        if (!known)
                            return fail(where +
                                        ".property: expected offset, scale, rotation, alpha or color");
                    } else if (f.key() == "ease" && f.value().is_string()) {
                        std::string ease = f.value().get<std::string>();
                        if (ease != "linear" && ease != "smooth")
                            return fail(where + ".ease: expected linear or smooth");
                        track.ease = ease == "smooth" ? CanvasClip::Ease::Smooth : CanvasClip::Ease::Linear;
                    } else if (f.key() == "keys" && f.value().is_array()) {
                        for (const json& k : f.value()) {
                            // Rows stay plain numbers here because how many a key needs depends on
                            // the property, which may not have been read yet: nlohmann::json walks
                            // an object by sorted key, and "keys" comes before "property".
                            // FromRecord checks the counts.
                            std::vector<float> numbers;
                            if (!k.is_array()) return fail(where + ".keys: expected [time, value...]");
                            for (const json& x : k) {
                                if (!x.is_number()) return fail(where + ".keys: expected numbers");
                                numbers.push_back(static_cast<float>(x.get<double>()));
                            }
                            track.keys.push_back(std::move(numbers));
                        }
                    } else {
                        return fail(where + "." + f.key() + ": unknown field or wrong kind of value");
                    }
                }
                r.tracks.push_back(std::move(track));
            }
        } else if (key == "events") {
            if (!v.is_array()) return fail("events: expected an array");
            for (size_t i = 0; i < v.size(); ++i) {
                const json& e = v[i];
                std::string where = "events[" + std::to_string(i) + "]";
                // A size of two with both names present leaves no room for an extra field. The
                // contains tests must come first, since reading a missing key of a const object is
                // undefined.
                if (!e.is_object() || !e.contains("time") || !e["time"].is_number() ||
                    !e.contains("handler") || e.size() != 2)
                    return fail(where + ": expected { \"time\", \"handler\" }");
                CanvasClip::EventRecord event;
                event.time = static_cast<float>(e["time"].get<double>());
                std::string why;
                if (!ParseBinding(e["handler"], event.handler, why)) return fail(where + ".handler: " + why);
                r.events.push_back(std::move(event));
            }
        } else {
            return fail(key + ": unknown field");
        }
    }
    return true;
}
} // namespace

// These overloads let FieldReader read inline clips from component data, with the same field names
// as ParseRecord takes from clip files.
void ReadFields(CanvasClip::TrackRecord& t, FieldReader& f) {
    f("target", t.target)("property", t.property, kPropertyNames)(
        "ease", t.ease, {{"linear", CanvasClip::Ease::Linear}, {"smooth", CanvasClip::Ease::Smooth}})("keys",
                                                                                                      t.keys);
}

void ReadFields(CanvasClip::EventRecord& e, FieldReader& f) {
    f("time", e.time)("handler", e.handler);
}

void ReadFields(CanvasClip::Record& c, FieldReader& f) {
    f("length", c.length)("loop", c.loop)("tracks", c.tracks)("events", c.events);
}

// Outside the keys the nearest end value holds, so a track shorter than its clip rests on its last
// key.
glm::vec4 CanvasClip::Track::Sample(float time) const {
    if (keys.empty()) return glm::vec4(0.f);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Finds the first key later than the time. The two returns above ensure that it exists and has
    // a key before it. When keys share a time, the last of them becomes the left one, so keys at
    // 0, 1, 1 and 2 make a sudden jump at 1.
    auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    float span = b.time - a.time;
    float u = span > 0.f ? (time - a.time) / span : 1.f;
    // With keys at 0 and 2 valued 0 and 10, time 0.5 gives u = 0.25 and a linear value of 2.5.
    // Smoothing turns u into 0.0625 * 2.5 = 0.15625, so the value is 1.5625.
    if (ease == Ease::Smooth) u = u * u * (3.f - 2.f * u);
    return a.value + (b.value - a.value) * u;
}

// Stops at the first problem, returning null with the reason in error, so a caller does not
// receive a half-built clip.
std::shared_ptr<CanvasClip> CanvasClip::FromRecord(const Record& r, const std::string& name,
                                                   std::string& error) {
    auto clip = std::make_shared<CanvasClip>();
    clip->name = name;
    clip->isLooping = r.loop;
    float end = 0.f;
    for (size_t i = 0; i < r.tracks.size(); ++i) {
        const TrackRecord& tr = r.tracks[i];
        std::string where = "tracks[" + std::to_string(i) + "] (" + PropertyName(tr.property) + ")";
        if (tr.keys.empty()) {
            error = where + ": no keys";
            return nullptr;
        }
        Track track;
        track.target = tr.target.empty() ? "." : tr.target;
        track.property = tr.property;
        track.ease = tr.ease;
        for (size_t k = 0; k < tr.keys.size(); ++k) {
            const std::vector<float>& key = tr.keys[k];
            Key parsed;
            // The empty test must stay first, as both tests after it read the key's first number.
            if (key.empty() || !std::isfinite(key[0]) || !KeyValue(tr.property, key, parsed.value)) {
                error = where + ".keys[" + std::to_string(k) + "]: expected " + ValueForm(tr.property);
                return nullptr;
            }
            parsed.time = key[0];
            // Equal times are allowed and make a step, but going back would break the binary
            // search in Sample.
            if (!track.keys.empty() && parsed.time < track.keys.back().time) {
                error = where + ".keys[" + std::to_string(k) + "]: times must not go back";
                return nullptr;
            }
            end = std::max(end, parsed.time);
            track.keys.push_back(parsed);
        }
        clip->tracks.push_back(std::move(track));
    }
    for (const EventRecord& e : r.events) {
        if (!std::isfinite(e.time)) {
            error = "events: a time is not a number";
            return nullptr;
        }
        end = std::max(end, e.time);
        clip->events.push_back(Event{e.time, e.handler});
    }
    // A length of zero or more is taken as given; a negative one asks for the latest key or event
    // time. Keys up to 0.4 and an event at 0.6 give 0.6. As end starts at zero, the result is not
    // negative even if all times are.
    clip->length = r.length >= 0.f ? r.length : end;
    // An animator's time stays within the clip, so an event beyond it would not be reached. With a
    // length of 0.5, an event at 0.6 moves to 0.5 and fires at the end.
    for (Event& e : clip->events)
        e.time = std::clamp(e.time, 0.f, clip->length);
    // A stable sort, so events at one time fire in the order the data lists them, including those
    // just moved to the same end.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return clip;
}

std::shared_ptr<CanvasClip> CanvasClip::Parse(const json& data, const std::string& name, std::string& error) {
    Record record;
    if (!ParseRecord(data, record, error)) return nullptr;
    return FromRecord(record, name, error);
}

std::shared_ptr<const CanvasClip> CanvasClip::Load(const std::string& path, std::string* error) {
    Cache& c = TheCache();
    // A defined clip wins even over a file loaded earlier under the same path.
    if (auto it = c.defined.find(path); it != c.defined.end()) return it->second;
    // A path that failed before returns null again without touching the disk or logging a second
    // time, but the caller still gets the reason.
    if (auto it = c.loaded.find(path); it != c.loaded.end()) {
        if (error && !it->second) *error = c.errors[path];
        return it->second;
    }
    std::filesystem::path file = Resources::DataRoot() / "animations" / (path + ".json");
    std::shared_ptr<const CanvasClip> clip;
    std::string why;
    std::ifstream in(file);
    if (!in) {
        why = "animation \"" + path + "\" not found (" + file.string() + ")";
    } else {
        // The last two arguments turn exceptions off and allow comments in the file. Bad JSON then
        // comes back as a discarded value, which must be tested before parsing goes on.
        json data = json::parse(in, nullptr, false, true);
        std::string problem;
        std::shared_ptr<CanvasClip> parsed;
        if (data.is_discarded())
            problem = "not valid JSON";
        else
            parsed = Parse(data, path, problem);
        if (parsed)
            clip = std::move(parsed);
        else
            why = file.string() + ": " + problem;
    }
    if (!clip) {
        Log::Write("engine: " + why);
        c.errors[path] = why;
        if (error) *error = why;
    }
    // Stored even when null, which is what makes a failure stick until the cache is cleared.
    c.loaded.emplace(path, clip);
    return clip;
}

// Replaces an earlier definition of the path. Animators already holding the old clip keep it,
// because they share its ownership.
void CanvasClip::Define(const std::string& path, std::shared_ptr<const CanvasClip> clip) {
    TheCache().defined[path] = std::move(clip);
}

// Only the cache lets go: clips still held elsewhere live on, and the next Load of a path reads
// its file again. Defined clips are forgotten as well and must be defined anew.
void CanvasClip::ClearCache() {
    TheCache().errors.clear();
    TheCache().loaded.clear();
    TheCache().defined.clear();
}

} // namespace engine
