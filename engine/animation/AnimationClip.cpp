/*
 * Turns a clip's unwrapped running time into the time its pose is taken at, and reads clips,
 * tracks and events from data. Each reader checks its values only while the reader reports no
 * failure. SampleTime relies on the length check made here.
 */
#include "engine/animation/AnimationClip.h"

#include <cmath>

#include "engine/resources/FieldReader.h"

namespace engine {

float AnimationClip::SampleTime() const {
    if (isLooping) {
        const float t = std::fmod(time, length);
        // fmod keeps the sign of time, so backward play needs the shift: with length 0.5, time
        // -0.2 becomes 0.3.
        return t < 0.f ? t + length : t;
    }
    // Within a hair of the end counts as the end, as it does for stopping.
    if (time >= length - 1e-5f) return length;
    return time < 0.f ? 0.f : time;
}

void ReadFields(AnimationClip::Track& track, FieldReader& f) {
    using Shape = AnimationClip::Shape;
    using Property = AnimationClip::Property;
    f("target", track.target);
    f("pose", track.shape,
      {{"bob", Shape::Bob}, {"stride", Shape::Stride}, {"lunge", Shape::Lunge}, {"fall", Shape::Fall}});
    f("property", track.property, {{"position", Property::Position}, {"rotation", Property::Rotation}});
    f("axis", track.axis)("amount", track.amount)("cycles", track.cycles)("phase", track.phase);
    f("peak", track.peak);
    if (f.Failed()) return;
    if (glm::length(track.axis) < 1e-5f) f.Fail("a track needs a non-zero axis");
    // Negating the whole range test also rejects NaN, which a pair of <= and >= tests would let
    // through.
    if (!(track.peak > 0.f && track.peak < 1.f)) f.Fail("peak must lie between 0 and 1");
}

void ReadFields(AnimationClip::Event& event, FieldReader& f) {
    f("time", event.time)("handler", event.handler);
    if (!f.Failed() && !event.handler.IsSet()) f.Fail("an event needs a handler");
}

void ReadFields(AnimationClip& clip, FieldReader& f) {
    f("name", clip.name)("length", clip.length)("loop", clip.isLooping)("speed", clip.speed);
    f("tracks", clip.tracks)("events", clip.events);
    if (f.Failed()) return;
    // A zero length would make fmod return NaN for a looping clip.
    if (clip.name.empty())
        f.Fail("a clip needs a name");
    else if (!(clip.length > 0.f))
        f.Fail("clip \"" + clip.name.Str() + "\": length must be above 0");
}

} // namespace engine
