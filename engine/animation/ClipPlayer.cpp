#include "engine/animation/ClipPlayer.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <typeindex>

#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"

namespace engine {

IRONHULL_REGISTER_COMPONENT(ClipPlayer, [](ClipPlayer& c, FieldReader& f) {
    f("clips", c.clips)("defaultClip", c.defaultClip)("playOnActivate", c.playOnActivate);
    f("useRealTime", c.useRealTime);
    if (f.Failed()) return;
    for (size_t i = 0; i < c.clips.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (c.clips[i].name == c.clips[j].name) {
                f.Fail("clips: two clips are named \"" + c.clips[i].name.Str() + "\"");
                return;
            }
    if (!c.defaultClip.empty() && !c.HasClip(c.defaultClip))
        f.Fail("defaultClip: there is no clip \"" + c.defaultClip + "\"");
});

namespace {

// A clip that crosses this many loops in one step fires its events this many times at most.
constexpr int kMaxPassesPerStep = 64;
constexpr float kEndTolerance = 1e-5f;

std::vector<ClipPlayer*>& Players() {
    static std::vector<ClipPlayer*> list;
    return list;
}

// Reused every frame, so stepping the players allocates nothing once it has grown.
std::vector<ClipPlayer*>& Snapshot() {
    static std::vector<ClipPlayer*> list;
    return list;
}

[[maybe_unused]] const bool kHooked = [] {
    World::AddPhaseCallback(World::Phase::Animation, [] { ClipPlayer::AdvanceAll(); });
    Statics::OnReset([] {
        Players().clear();
        Snapshot().clear();
    });
    return true;
}();

// True when the node and everything below it only draws: nothing but meshes hang there. A node the
// clips move may be bare (a hip the leg turns about); every other node carries exactly one mesh, so
// no bare point (a muzzle, a centre), collider or behaviour hides in the moved subtree.
bool OnlyDraws(const Node& node, const std::vector<const Node*>& moved, const ComponentClass& mesh) {
    const auto& components = node.GetObject().Components();
    for (const Component* c : components)
        if (std::type_index(typeid(*c)) != mesh.type) return false;
    if (components.size() != 1 && std::find(moved.begin(), moved.end(), &node) == moved.end()) return false;
    for (const Node* child : node.Children())
        if (!OnlyDraws(*child, moved, mesh)) return false;
    return true;
}

void StopAndRewind(AnimationClip& clip) {
    clip.isPlaying = false;
    clip.isFresh = false;
    clip.time = 0.f;
    clip.weight = 1.f;
    clip.fadeRate = 0.f;
}

constexpr float kTwoPi = 6.2831853f;

float SmoothStep(float x) {
    x = x < 0.f ? 0.f : (x > 1.f ? 1.f : x);
    return x * x * (3.f - 2.f * x);
}

glm::vec3 UnitAxis(glm::vec3 axis) {
    const float len = glm::length(axis);
    return len < 1e-5f ? glm::vec3(0.f, 1.f, 0.f) : axis / len;
}

} // namespace

// A track's shape, beside the pose that is its one user: worked out there without a call.
inline bool AnimationClip::Track::MovesPosition() const {
    if (property == Property::Position) return true;
    if (property == Property::Rotation) return false;
    return shape == Shape::Bob || shape == Shape::Lunge;
}

[[gnu::always_inline]] inline float AnimationClip::Track::Factor(float u) const {
    switch (shape) {
    case Shape::Bob:
    case Shape::Stride:
        return std::sin(kTwoPi * (cycles * u + phase));
    case Shape::Lunge: {
        // Out fast, back slower: a bite snaps forward and recovers.
        const float p = peak > 0.f && peak < 1.f ? peak : 0.3f;
        return u < p ? SmoothStep(u / p) : 1.f - SmoothStep((u - p) / (1.f - p));
    }
    case Shape::Fall:
        return SmoothStep(u);
    }
    return 0.f;
}

void ClipPlayer::OnCreate() {
    (void)kHooked;
    Players().push_back(this);
    Node* own = &GetNode();
    for (AnimationClip& clip : clips) {
        for (AnimationClip::Track& track : clip.tracks) {
            Node* node = track.target ? track.target.Get() : own;
            auto it = std::find_if(joints.begin(), joints.end(),
                                   [node](const Joint& j) { return j.node.Get() == node; });
            if (it == joints.end()) {
                Joint j;
                j.node = node;
                j.restPosition = node->LocalPosition();
                j.restRotation = node->LocalRotation();
                joints.push_back(j);
                it = joints.end() - 1;
            }
            track.joint = static_cast<int>(it - joints.begin());
            track.axis = UnitAxis(track.axis);
        }
        for (AnimationClip::Event& e : clip.events) e.call.Bind(*this, HandlerArgKind::None, {&e.handler, 1});
    }
    hasClipEvents = std::any_of(clips.begin(), clips.end(), [](const AnimationClip& c) { return !c.events.empty(); });
    const ComponentClass* mesh = ComponentRegistry::Find("MeshRenderer");
    ScratchVector<const Node*> moved;
    for (const Joint& j : joints) moved->push_back(j.node.Get());
    for (Joint& j : joints) {
        const Node* n = j.node.Get();
        j.onlyDraws = mesh && n && n != own && OnlyDraws(*n, *moved, *mesh);
    }
    for (AnimationClip& clip : clips)
        clip.movesOnlyDrawn = std::all_of(clip.tracks.begin(), clip.tracks.end(),
                                          [&](const AnimationClip::Track& t) {
                                              return joints[static_cast<size_t>(t.joint)].onlyDraws;
                                          });
    const bool isEveryJointDrawnOnly =
        std::all_of(joints.begin(), joints.end(), [](const Joint& j) { return j.onlyDraws; });
    isPoseOnlyDrawn = !joints.empty() && isEveryJointDrawnOnly;
    isSilent = !hasClipEvents && listeners.empty();
    // Nothing the game reads has been posed yet: only a player with none such holds its rest.
    SetRestQuiet(isSilent && isEveryJointDrawnOnly);
}

void ClipPlayer::OnActivate() {
    if (!playOnActivate || !Enabled() || defaultClip.empty()) return;
    Stop();
    Play(defaultClip);
}

void ClipPlayer::OnEnabledChanged() {
    if (Enabled() && GetObject().ActiveInHierarchy()) OnActivate();
}

void ClipPlayer::OnDestroy() {
    auto& list = Players();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

AnimationClip* ClipPlayer::Find(std::string_view name) {
    for (AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

const AnimationClip* ClipPlayer::Find(std::string_view name) const {
    for (const AnimationClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

void ClipPlayer::Start(AnimationClip& clip, float fadeIn) {
    if (&clip - clips.data() != soleClip) SetSole(-1);
    if (!clip.isPlaying) {
        clip.isPlaying = true;
        clip.isFresh = true;
        clip.weight = fadeIn > 0.f ? 0.f : 1.f;
        clip.fadeRate = fadeIn > 0.f ? 1.f / fadeIn : 0.f;
    } else if (clip.fadeRate < 0.f) {
        // It was fading out behind another clip: it takes the lead again from where it is.
        clip.fadeRate = fadeIn > 0.f ? 1.f / fadeIn : 0.f;
        if (fadeIn <= 0.f) clip.weight = 1.f;
    }
}

void ClipPlayer::StopClip(AnimationClip& clip) { StopAndRewind(clip); }

ClipId ClipPlayer::IdOf(std::string_view name) const {
    const AnimationClip* c = Find(name);
    return {c ? static_cast<int>(c - clips.data()) : -1};
}

bool ClipPlayer::Play(std::string_view name) { return Play(IdOf(name)); }

bool ClipPlayer::PlayById(ClipId id) {
    if (IsDestroyed() || !id || static_cast<size_t>(id.index) >= clips.size()) return false;
    AnimationClip& clip = clips[static_cast<size_t>(id.index)];
    if (soleClip != id.index) {
        for (AnimationClip& other : clips)
            if (&other != &clip && other.isPlaying) StopClip(other);
        SetSole(id.index);
    }
    Start(clip, 0.f);
    return true;
}

bool ClipPlayer::CrossFade(std::string_view name, float duration) {
    if (IsDestroyed()) return false;
    AnimationClip* clip = Find(name);
    if (!clip) return false;
    if (!(duration > 0.f)) return Play(name);
    for (AnimationClip& other : clips)
        if (&other != clip && other.isPlaying && other.fadeRate >= 0.f)
            other.fadeRate = -other.weight / duration;
    Start(*clip, duration);
    return true;
}

void ClipPlayer::Stop() {
    for (AnimationClip& c : clips)
        StopClip(c);
}

bool ClipPlayer::IsPlaying() const {
    // A sole clip is the only one that may be playing.
    if (soleClip >= 0) return clips[static_cast<size_t>(soleClip)].isPlaying;
    return std::any_of(clips.begin(), clips.end(), [](const AnimationClip& c) { return c.isPlaying; });
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
    const AnimationClip* c = Find(name);
    return c && c->isPlaying;
}

void ClipPlayer::SetSpeed(std::string_view name, float speed) {
    if (AnimationClip* c = Find(name)) c->speed = speed;
}

float ClipPlayer::Speed(std::string_view name) const {
    const AnimationClip* c = Find(name);
    return c ? c->speed : 0.f;
}

void ClipPlayer::SetTime(std::string_view name, float time) {
    if (AnimationClip* c = Find(name)) c->time = time;
}

float ClipPlayer::Time(std::string_view name) const {
    const AnimationClip* c = Find(name);
    return c ? c->time : 0.f;
}

float ClipPlayer::Length(std::string_view name) const {
    const AnimationClip* c = Find(name);
    return c ? c->length : 0.f;
}

void ClipPlayer::AddEventListener(std::string_view clip, float time, std::function<void()> listener) {
    listeners.push_back({std::string(clip), time, std::move(listener)});
    isSilent = false;
    SetRestQuiet(false);
}

void ClipPlayer::ReservePlayers(size_t count, size_t joints) {
    Players().reserve(count);
    Snapshot().reserve(count);
    // The moved nodes' list a new player is checked with.
    ScratchVector<const Node*>::Keep(1, joints);
}

namespace {

// Moves a playing clip's time and fade on by one step; false for a clip that is not playing. Where the
// player fires no event, the time before the step and whether the clip moved on are not kept: only
// the events' pass reads them, and a player that gains a listener keeps them from its next step on.
template <bool isSilent> [[gnu::always_inline]] inline bool StepTime(AnimationClip& c, float dt) {
    if constexpr (!isSilent) c.hasAdvanced = c.isPlaying;
    if (!c.isPlaying) return false;
    if constexpr (!isSilent) c.previousTime = c.time;
    c.time += c.speed * dt;
    if (c.fadeRate != 0.f) {
        c.weight += c.fadeRate * dt;
        if (c.weight >= 1.f) {
            c.weight = 1.f;
            c.fadeRate = 0.f;
        }
    }
    return true;
}

// Where the step of a clip that moved on ends: its time, or the end it reached.
float StepEnd(const AnimationClip& c, bool& hasEnded) {
    float to = c.time;
    hasEnded = false;
    if (!c.isLooping) {
        // Summed frame times fall a hair short of the length: 60 steps of 1/60 s end a 1 s clip.
        if (c.speed >= 0.f && to >= c.length - kEndTolerance) {
            hasEnded = true;
            to = c.length;
        } else if (c.speed < 0.f && to <= kEndTolerance) {
            hasEnded = true;
            to = 0.f;
        }
    }
    return to;
}

bool HasFadedOut(const AnimationClip& c) { return c.fadeRate < 0.f && c.weight <= kEndTolerance; }

// The one clip playing, or -1 while none or several are. Once the clips a cross-fade left behind
// have faded out, the one still playing plays alone, and the steps and poses need look at no other.
int LonePlaying(std::span<const AnimationClip> clips) {
    int playing = -1;
    for (size_t i = 0; i < clips.size(); ++i) {
        if (!clips[i].isPlaying) continue;
        if (playing >= 0) return -1;
        playing = static_cast<int>(i);
    }
    return playing;
}

// The rest of a clip's step once its pose is taken (or left out), when its player fires no event: its
// stop at the end or once faded out. True when the clip stopped.
[[gnu::always_inline]] inline bool EndSilentStep(AnimationClip& c) {
    bool hasEnded = false;
    (void)StepEnd(c, hasEnded);
    const bool hasFadedOut = HasFadedOut(c);
    c.isFresh = false;
    if (!hasEnded && !hasFadedOut) return false;
    StopAndRewind(c);
    return true;
}

// One step of a clip whose player takes no pose and fires no event in this step: its time and fade,
// and its stop at the end or once faded out. Taken for most players of every undrawn frame: in place.
// True when the clip stopped.
[[gnu::always_inline]] inline bool StepUnposed(AnimationClip& c, float dt) {
    return StepTime<true>(c, dt) && EndSilentStep(c);
}

} // namespace

void ClipPlayer::AdvanceAll() {
    std::vector<ClipPlayer*>& snapshot = Snapshot();
    // Grown with the list's own room, not to its size: an assign past the room takes exactly the size,
    // and every new most of players would cost an allocation.
    if (snapshot.capacity() < Players().size()) snapshot.reserve(Players().capacity());
    snapshot.assign(Players().begin(), Players().end());
    const float gameDt = Clock::DeltaTime();
    const float realDt = Clock::UnscaledDeltaTime();
    bool isDrawn = World::IsPhaseEnabled(World::Phase::Render);
    for (ClipPlayer* p : snapshot) {
        // An event handler earlier in this pass may have destroyed or switched off a later player. A
        // destroyed one is still there to be asked until the frame ends. Pooled units that wait
        // switched off are most of those left out: asked first.
        if (!p->GetObject().ActiveInHierarchy() || p->IsDestroyed() || !p->Enabled()) continue;
        const float dt = p->useRealTime ? realDt : gameDt;
        // Most players in a run the bot does not draw are a creature's walk alone: Step's first branch,
        // taken here without the call.
        if (!isDrawn && p->isSoleStepUnposed) {
            StepUnposed(p->clips[static_cast<size_t>(p->soleClip)], dt);
            continue;
        }
        const bool mayCallOut = !p->isSilent;
        p->Step(dt, isDrawn);
        // A handler may have turned the drawing on or off.
        if (mayCallOut) isDrawn = World::IsPhaseEnabled(World::Phase::Render);
    }
}

void ClipPlayer::Advance(float dt) { Step(dt, World::IsPhaseEnabled(World::Phase::Render)); }

void ClipPlayer::Step(float dt, bool isDrawn) {
    if (soleClip >= 0 && isSilent) {
        // A sole clip is the only one that may be playing, and with no event to fire nothing reads
        // whether the others moved on: the passes below come down to this clip's step. Undrawn, its
        // pose is left out where it would move only nodes that only draw while the rest hold still.
        AnimationClip& c = clips[static_cast<size_t>(soleClip)];
        if (!StepTime<true>(c, dt)) return;
        if (isDrawn || !isSoleStepUnposed) ApplyPose(isDrawn);
        EndSilentStep(c);
        return;
    }
    if (isPoseOnlyDrawn && isSilent && !isDrawn) {
        // No pose to take and no event to fire: nothing links one clip's step to another's, and one
        // pass over them does what the passes below do. Nothing reads whether a clip moved on
        // outside the passes below.
        bool hasStopped = false;
        for (AnimationClip& c : clips)
            if (StepUnposed(c, dt)) hasStopped = true;
        if (hasStopped) SetSole(LonePlaying(clips));
        return;
    }
    bool anyPlaying = false;
    for (AnimationClip& c : clips)
        if (StepTime<false>(c, dt)) anyPlaying = true;
    if (!anyPlaying) return;

    if (!isPoseOnlyDrawn || isDrawn) ApplyPose(isDrawn);

    // Ends, fades and events come after the pose, so an ended clip leaves its last pose behind.
    bool hasStopped = false;
    for (AnimationClip& c : clips) {
        // A clip started by an event handler in this step begins its first pass in the next one.
        if (!c.isPlaying || !c.hasAdvanced) continue;
        bool hasEnded = false;
        const float to = StepEnd(c, hasEnded);
        const bool hasFadedOut = HasFadedOut(c);
        if (!c.events.empty() || !listeners.empty()) FireEvents(c, c.previousTime, to);
        if (IsDestroyed()) return;
        c.isFresh = false;
        if ((hasEnded || hasFadedOut) && c.isPlaying) {
            StopClip(c);
            hasStopped = true;
        }
    }
    if (hasStopped && soleClip < 0) SetSole(LonePlaying(clips));
}

int ClipPlayer::Crossings(const AnimationClip& clip, float from, float to, float eventTime) {
    const bool isForward = to >= from;
    if (!clip.isLooping) {
        const float lo = std::clamp(std::min(from, to), 0.f, clip.length);
        const float hi = std::clamp(std::max(from, to), 0.f, clip.length);
        if (clip.isFresh && eventTime == std::clamp(from, 0.f, clip.length)) return 1;
        return (isForward ? (eventTime > lo && eventTime <= hi) : (eventTime >= lo && eventTime < hi)) ? 1
                                                                                                       : 0;
    }
    // Every pass over the event's time: the time is not wrapped, so the passes are eventTime + k x length.
    const float lo = std::min(from, to);
    const float hi = std::max(from, to);
    int count = 0;
    float k = std::floor((lo - eventTime) / clip.length);
    for (int n = 0; n < kMaxPassesPerStep + 2 && count < kMaxPassesPerStep; ++n, k += 1.f) {
        const float t = eventTime + k * clip.length;
        if (t > hi) break;
        const bool inside = isForward ? (t > lo && t <= hi) : (t >= lo && t < hi);
        if (inside || (clip.isFresh && t == from)) ++count;
    }
    return count;
}

void ClipPlayer::FireEvents(AnimationClip& clip, float from, float to) {
    for (size_t i = 0; i < clip.events.size(); ++i)
        for (int n = Crossings(clip, from, to, clip.events[i].time); n > 0; --n) {
            clip.events[i].call.Invoke();
            if (IsDestroyed()) return;
        }
    // By index: a listener may add listeners.
    for (size_t i = 0; i < listeners.size(); ++i) {
        if (listeners[i].clip != clip.name) continue;
        for (int n = Crossings(clip, from, to, listeners[i].time); n > 0; --n) {
            std::function<void()> call = listeners[i].call;
            call();
            if (IsDestroyed()) return;
        }
    }
}

void ClipPlayer::ApplyPose(bool isDrawn) {
    const uint64_t pose = ++poseCount;
    // Undrawn, what only draws is left as it is: a drawn frame's pose is worked out from the clips
    // alone and writes what changed since the last write.
    const bool leavesDrawnOut = !isDrawn;
    // A sole clip is the only one that may be playing: the others need no look.
    const std::span<const AnimationClip> sources =
        soleClip >= 0 ? std::span<const AnimationClip>(&clips[static_cast<size_t>(soleClip)], 1)
                      : std::span<const AnimationClip>(clips.data(), clips.size());
    for (const AnimationClip& c : sources) {
        if (!c.isPlaying || c.weight <= 0.f || (leavesDrawnOut && c.movesOnlyDrawn)) continue;
        const float u = c.SampleTime() / c.length;
        for (const AnimationClip::Track& track : c.tracks) {
            if (track.joint < 0) continue;
            Joint& j = joints[static_cast<size_t>(track.joint)];
            if (leavesDrawnOut && j.onlyDraws) continue;
            if (j.movedInPose != pose) {
                j.movedInPose = pose;
                j.offset = glm::vec3(0.f);
                j.turn = glm::quat(1.f, 0.f, 0.f, 0.f);
            }
            const float amount = track.Factor(u) * track.amount * c.weight;
            if (track.MovesPosition())
                j.offset += track.axis * amount;
            else
                j.turn = j.turn * glm::angleAxis(glm::radians(amount), track.axis);
        }
    }
    // Nodes the playing clips leave alone go back to rest, so one clip's pose never lingers under the
    // next.
    const auto poseJoint = [](Joint& j, bool isAtRest) {
        if (isAtRest) {
            if (j.isAppliedAtRest) return;
            j.offset = glm::vec3(0.f);
            j.turn = glm::quat(1.f, 0.f, 0.f, 0.f);
        }
        const glm::vec3 position = j.restPosition + j.offset;
        const glm::quat rotation = j.restRotation * j.turn;
        // What holds still (a clip's rest, a held pose, the position of a leg that only swings) is not
        // written again: every write marks the node's whole subtree for new world poses.
        Node* n = j.node.Get();
        if (!n) return;
        if (!j.isApplied || position != j.appliedPosition) n->SetLocalPosition(position);
        if (!j.isApplied || rotation != j.appliedRotation) n->SetLocalRotation(rotation);
        j.appliedPosition = position;
        j.appliedRotation = rotation;
        j.isApplied = true;
        j.isAppliedAtRest = isAtRest;
    };
    bool isRestHeld = true;
    for (Joint& j : joints) {
        if (leavesDrawnOut && j.onlyDraws) continue;
        poseJoint(j, j.movedInPose != pose);
        if (!j.onlyDraws && !j.isAppliedAtRest) isRestHeld = false;
    }
    SetRestQuiet(isSilent && isRestHeld);
}

} // namespace engine
