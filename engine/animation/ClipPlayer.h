#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipId.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

// The named-clip player of units and props. Clips advance in the animation phase of every frame, after
// the routines and before the late steps, by the frame's game time (real time when `useRealTime`), so
// they stand still while the game is paused and late steps can override the pose.
//
// - Play(name) does not rewind a clip that is already playing; otherwise the clip starts from its
//   current time. Every other clip stops (and rewinds).
// - CrossFade(name, d) is Play, except that the other clips fade out over d seconds and only then
//   stop; while they fade they count as playing.
// - Stop() stops and rewinds every clip; the pose stays where it is.
// - A play-once clip that reaches its end (or time 0 backwards) stops by itself and rewinds, keeping
//   the last pose it sampled. A looping clip never ends and its time is not wrapped.
// - Clip events fire when the playback crosses their time, once per pass, backwards too.
//
// The player owns the local poses of the nodes its clips move; nothing else should write them. Where
// such a node and all below it carry only meshes, its pose is left out while the frames are not
// drawn: nothing else reads it then.
//
// Data form:
//   { "type": "ClipPlayer", "defaultClip": "Idle", "playOnActivate": true,
//     "clips": [ <AnimationClip>, ... ] }
class ClipPlayer : public Component {
public:
    static constexpr float kDefaultFade = 0.3f;

    void OnCreate() override;
    void OnActivate() override;
    void OnDestroy() override;
    void OnEnabledChanged() override;

    // An empty id when there is no clip of that name.
    ClipId IdOf(std::string_view name) const;

    // False when there is no clip of that name.
    bool Play(std::string_view name);
    // Play by a kept id; false for an empty one.
    bool Play(ClipId clip) {
        // The clip already playing alone and not fading out, as a walking unit's every frame: nothing
        // to change.
        if (clip.index == soleClip && clip.index >= 0 && !IsDestroyed()) {
            const AnimationClip& c = clips[static_cast<size_t>(clip.index)];
            if (c.isPlaying && c.fadeRate >= 0.f) return true;
        }
        return PlayById(clip);
    }
    bool CrossFade(std::string_view name, float duration = kDefaultFade);
    void Stop();
    bool IsPlaying() const;
    bool IsPlaying(std::string_view name) const;

    // Null when there is no clip of that name.
    AnimationClip* Find(std::string_view name);
    const AnimationClip* Find(std::string_view name) const;
    bool HasClip(std::string_view name) const { return Find(name) != nullptr; }
    void SetSpeed(std::string_view name, float speed);
    // 0 for an unknown clip.
    float Speed(std::string_view name) const;
    void SetTime(std::string_view name, float time);
    float Time(std::string_view name) const;
    float Length(std::string_view name) const;

    // Called when the clip's playback crosses `time`, after any bound handler of the data.
    void AddEventListener(std::string_view clip, float time, std::function<void()> listener);

    // One step of `dt` seconds: times, fades, ends, events, then the pose. The animation phase calls
    // it for every enabled player on an active object.
    void Advance(float dt);
    // Every player, in creation order.
    static void AdvanceAll();
    // Room for `count` players at once, and for a player moving `joints` nodes, taken ahead (at a
    // level's start) so that more of them than ever before grows no list in play. Only memory.
    static void ReservePlayers(size_t count, size_t joints);

    // ---- Fields ----
    // What the pass over every player reads of each comes first, in the record's first cache line
    // beside the component's flags.
    // Players on screens keep moving while the game is paused.
    bool useRealTime = false;

private:
    // Some clip has events of its own (bound on creation).
    bool hasClipEvents = false;
    // No clip events and no listeners: a step calls nothing out. Set on creation, cleared by a listener.
    bool isSilent = false;
    // Nothing is called out, and every moved node that does not only draw holds its rest pose as last
    // written: while the frames are not drawn, a step of a sole clip that moves only drawn nodes is
    // its time alone. Kept by every pose; cleared by a listener.
    bool isRestQuiet = false;
    // There is a sole clip, it moves only nodes that only draw, and the player is rest-quiet: while the
    // frames are not drawn, its step is the sole clip's time alone. Kept with both (SetSole,
    // SetRestQuiet).
    bool isSoleStepUnposed = false;
    // A clip no other clip plays beside: Play starts only through Start, which clears this for any
    // other clip, so a creature playing its walk every frame need not look at the rest. -1 for none.
    int soleClip = -1;

public:
    ListVector<AnimationClip> clips;
    // Started on every activation when `playOnActivate` is set.
    std::string defaultClip;
    bool playOnActivate = false;

private:
    // A node the clips move, with the pose it rests in.
    struct Joint {
        Ref<Node> node;
        glm::vec3 restPosition{0.f};
        glm::quat restRotation{1.f, 0.f, 0.f, 0.f};
        glm::vec3 offset{0.f};
        glm::quat turn{1.f, 0.f, 0.f, 0.f};
        // What was last written to the node.
        glm::vec3 appliedPosition{0.f};
        glm::quat appliedRotation{1.f, 0.f, 0.f, 0.f};
        bool isApplied = false;
        // What was last written is the rest pose, taken when no playing clip moved the node: while
        // none does, there is nothing to work out or write.
        bool isAppliedAtRest = false;
        // The node and all below it only draw (see OnlyDraws): not posed while the frames are not drawn.
        // Beside the other flags, in what was padding: the record keeps its size, and with it the
        // list blocks the pools reserve for the joints.
        bool onlyDraws = false;
        // The pose that last had a playing clip move this node.
        uint64_t movedInPose = 0;
    };
    struct Listener {
        std::string clip;
        float time = 0.f;
        std::function<void()> call;
    };

    // Play by id in every case, the one above included.
    bool PlayById(ClipId clip);
    void Start(AnimationClip& clip, float fadeIn);
    void StopClip(AnimationClip& clip);
    void FireEvents(AnimationClip& clip, float from, float to);
    // How many times the playback from `from` to `to` passes `eventTime`.
    static int Crossings(const AnimationClip& clip, float from, float to, float eventTime);
    // Undrawn, the nodes that only draw are left as they are.
    void ApplyPose(bool isDrawn);
    // Advance with the render phase's state read once for all players.
    void Step(float dt, bool isDrawn);
    void SetSole(int clip) {
        soleClip = clip;
        isSoleStepUnposed = clip >= 0 && isRestQuiet && clips[static_cast<size_t>(clip)].movesOnlyDrawn;
    }
    void SetRestQuiet(bool is) {
        isRestQuiet = is;
        SetSole(soleClip);
    }

    ListVector<Joint> joints;
    std::vector<Listener> listeners;
    // Counts the poses taken, so that a joint can tell whether the current one has moved it yet.
    uint64_t poseCount = 0;
    // Everything the clips move only draws (see OnlyDraws): while the frames are not drawn (the bot's
    // headless runs) the pose is not worked out. Set on creation.
    bool isPoseOnlyDrawn = false;
};

} // namespace engine
