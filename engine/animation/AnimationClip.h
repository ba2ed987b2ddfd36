#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Names.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/resources/HandlerBinding.h"
#include "engine/resources/UiEvent.h"

namespace engine {

class FieldReader;

// One named clip of a ClipPlayer: its data (length, wrap mode, speed, the procedural pose it drives
// and its events) and its playback state (time, playing, blend weight).
//
// Our models are built from primitives, so a clip does not hold key frames: each track moves or turns
// one named child node by a simple shape over the clip's time:
//   "bob"     a sine offset along `axis` (position by default): bodies bobbing, breathing
//   "stride"  a sine swing about `axis` (rotation by default): legs, tails, antennae
//   "lunge"   one quick push out and a slower return, peaking at `peak` of the length: bites, strikes
//   "fall"    an eased move to the full amount, then held: collapsing, rearing up, keeling over
// `amount` is in units for positions and degrees for rotations; `cycles` is how many waves a bob or a
// stride makes per clip length and `phase` (a fraction of a wave) shifts it, so that opposite legs
// swing against each other. Every track adds to the node's rest pose, the one it had when the player
// was created.
//
// Data form, inside a ClipPlayer entry:
//   { "name": "Run", "length": 0.5, "loop": true, "speed": 1,
//     "tracks": [ { "target": "Model/Leg L", "pose": "stride", "axis": [1, 0, 0], "amount": 35,
//                   "cycles": 1, "phase": 0.5 } ],
//     "events": [ { "time": 0.2, "handler": "Ungoliant.DamageTarget" } ] }
struct AnimationClip {
    enum class Shape { Bob, Stride, Lunge, Fall };
    enum class Property { Default, Position, Rotation };

    struct Track {
        // The node moved; the player's own node when the data names none.
        Ref<Node> target;
        Shape shape = Shape::Bob;
        Property property = Property::Default;
        glm::vec3 axis{0.f, 1.f, 0.f};
        float amount = 0.f;
        float cycles = 1.f;
        float phase = 0.f;
        // Where a lunge is at its furthest, as a share of the length.
        float peak = 0.3f;
        // Index into the player's list of moved nodes, set on creation.
        int joint = -1;

        bool MovesPosition() const;
        // The signed share of `amount` at `u`, the clip's time over its length (0 to 1).
        float Factor(float u) const;
    };

    struct Event {
        float time = 0.f;
        HandlerBinding handler;
        // Bound on the player's creation.
        UiEvent<> call;
    };

    // ---- Data ----
    // Kept: a unit made in play names its clips without a heap call.
    KeptText name;
    // Seconds at speed 1; above 0.
    float length = 1.f;
    bool isLooping = false;
    // Stays on the clip until changed; negative plays backwards.
    float speed = 1.f;
    ListVector<Track> tracks;
    ListVector<Event> events;

    // ---- Playback ----
    // Not wrapped: a looping clip's time keeps growing (or falling below 0 backwards).
    float time = 0.f;
    // The time before the current step.
    float previousTime = 0.f;
    bool isPlaying = false;
    // Blend weight, 0 to 1; below 1 while fading in or out.
    float weight = 1.f;
    // Weight change per second while a cross-fade runs: negative fading out, positive fading in.
    float fadeRate = 0.f;
    // Started in this frame: events at its start time fire on its first advance.
    bool isFresh = false;
    // Moved on in the current step (set by the player while it steps).
    bool hasAdvanced = false;
    // Every track moves a node whose subtree only draws (set by the player on creation): while the
    // frames are not drawn the clip takes no pose.
    bool movesOnlyDrawn = false;

    // The time the pose is taken at: modulo the length for looping clips, clamped for the others.
    float SampleTime() const;
};

void ReadFields(AnimationClip::Track& track, FieldReader& f);
void ReadFields(AnimationClip::Event& event, FieldReader& f);
void ReadFields(AnimationClip& clip, FieldReader& f);

} // namespace engine
