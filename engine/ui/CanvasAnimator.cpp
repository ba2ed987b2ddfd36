/*
 * Runs the clips of screens as a small state machine, one step a frame. Binding looks up each
 * track's component and each event's handler once, so that a step only has to sample and write.
 * AdvanceAll walks a copy of the shared list of animators; Advance moves the time, writes the pose
 * and fires the events crossed, and Enter begins a state at time zero. Handlers run in the middle
 * of a step and may change the state, switch the animator off or destroy it, so a step is given up
 * as soon as FireEvents returns false.
 */
#include "engine/ui/CanvasAnimator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/ScratchVector.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/FieldReader.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFields.h"

namespace engine {

namespace {
constexpr std::string_view kShow = "Show";
// A frame longer than this many loop passes only fires the events of the passes it can afford.
constexpr int kMaxLoopPasses = 64;

std::vector<CanvasAnimator*>& List() {
    // Room for more animators than any level's screens hold, so that a screen made in play does not
    // grow the list.
    static std::vector<CanvasAnimator*> list = [] {
        std::vector<CanvasAnimator*> made;
        made.reserve(256);
        return made;
    }();
    return list;
}

const char* PropertyName(CanvasClip::Property p) {
    switch (p) {
    case CanvasClip::Property::Offset:
        return "offset";
    case CanvasClip::Property::Scale:
        return "scale";
    case CanvasClip::Property::Rotation:
        return "rotation";
    case CanvasClip::Property::Alpha:
        return "alpha";
    case CanvasClip::Property::Color:
        return "color";
    }
    return "?";
}
} // namespace

void CanvasAnimator::SetBool(std::string_view name, bool value) {
    // This flag doubles the "Show" entry of the list. Only this method and ResetToEntry write
    // either of them, and both must go on changing the two together, or Advance would act on a
    // value that GetBool does not report.
    if (name == kShow) isShowWanted = value;
    for (auto& [n, v] : parameters)
        if (n == name) {
            v = value;
            return;
        }
    parameters.emplace_back(std::string(name), value);
}

// A name that was never set reads as false, the same value a reset leaves behind.
bool CanvasAnimator::GetBool(std::string_view name) const {
    for (const auto& [n, v] : parameters)
        if (n == name) return v;
    return false;
}

bool CanvasAnimator::IsPlaying() const {
    // A loop has no end to reach, so its state alone counts as playing, even when its clip has no
    // length and Advance leaves it standing.
    return state == State::Looping || (state != State::Idle && !isFinished);
}

void CanvasAnimator::SetClips(std::shared_ptr<const CanvasClip> showClip,
                              std::shared_ptr<const CanvasClip> hideClip,
                              std::shared_ptr<const CanvasClip> loopClip) {
    this->showClip = std::move(showClip);
    this->hideClip = std::move(hideClip);
    this->loopClip = std::move(loopClip);
    // Before creation the clips are only stored, since OnCreate does the binding.
    if (!isCreated) return;
    Bind(show, this->showClip);
    Bind(hide, this->hideClip);
    Bind(loop, this->loopClip);
    ResetToEntry();
}

void CanvasAnimator::Bind(BoundClip& slot, std::shared_ptr<const CanvasClip> clip) {
    slot.clip = std::move(clip);
    slot.tracks.clear();
    slot.events.clear();
    if (!slot.clip) return;
    slot.tracks.reserve(slot.clip->tracks.size());
    for (const CanvasClip::Track& t : slot.clip->tracks) {
        // An empty target or "." means the animator's own object; other targets are looked up from
        // its node.
        Node* n = (t.target.empty() || t.target == ".") ? &GetNode() : GetNode().Find(t.target);
        BoundTrack b;
        // This points into the clip's own track list, so it holds only while slot.clip keeps that
        // clip alive. Tracks and clip must be replaced together.
        b.track = &t;
        std::string missing;
        if (!n) {
            missing = "no object \"" + t.target + "\" below " + GetObject().Name();
        } else {
            Object& o = n->GetObject();
            switch (t.property) {
            case CanvasClip::Property::Offset:
            case CanvasClip::Property::Scale:
            case CanvasClip::Property::Rotation:
                b.rect = Ref<RectTransform>(o.GetComponent<RectTransform>());
                if (!b.rect) missing = "no RectTransform on \"" + t.target + "\"";
                break;
            case CanvasClip::Property::Alpha:
                b.group = Ref<CanvasGroup>(o.GetComponent<CanvasGroup>());
                if (!b.group) missing = "no CanvasGroup on \"" + t.target + "\"";
                break;
            case CanvasClip::Property::Color:
                // Both are kept when the object has both, but Sample colors the text only if there
                // is no image to color.
                b.image = Ref<Image>(o.GetComponent<Image>());
                b.text = Ref<Text>(o.GetComponent<Text>());
                if (!b.image && !b.text) missing = "no Image or Text on \"" + t.target + "\"";
                break;
            }
        }
        if (!missing.empty()) {
            Log::Write("engine: data error: animation \"" + slot.clip->name + "\" on " + ToString() +
                       ", track " + PropertyName(t.property) + ": " + missing);
            // Only this track is dropped: the rest of the clip still plays, and its length stays
            // as it was, even if the dropped track had the last key.
            continue;
        }
        slot.tracks.push_back(b);
    }
    // FireEvents uses one index for both lists, so each clip event needs its entry here, at the
    // same place.
    slot.events.resize(slot.clip->events.size());
    // The clip, held by the slot, keeps the handlers the events are bound from.
    for (size_t i = 0; i < slot.clip->events.size(); ++i)
        slot.events[i].Bind(*this, HandlerArgKind::None, std::span(&slot.clip->events[i].handler, 1));
}

void CanvasAnimator::OnCreate() {
    isCreated = true;
    List().push_back(this);
    auto load = [](const std::string& path) { return path.empty() ? nullptr : CanvasClip::Load(path); };
    // A path is loaded only where no clip is set yet, so a clip written inline or given by
    // SetClips before creation wins over the path.
    if (!showClip) showClip = load(showClipPath);
    if (!hideClip) hideClip = load(hideClipPath);
    if (!loopClip) loopClip = load(loopClipPath);
    Bind(show, showClip);
    Bind(hide, hideClip);
    Bind(loop, loopClip);
    ResetToEntry();
}

void CanvasAnimator::OnActivate() {
    ResetToEntry();
}

void CanvasAnimator::OnEnabledChanged() {
    // Only switching on resets. Switching off leaves state and time as they are, and Advance then
    // stops at its IsRunnable test.
    if (isCreated && Enabled()) ResetToEntry();
}

void CanvasAnimator::OnDestroy() {
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The pose is left alone: elements keep their last sampled values until a clip is entered.
// Parameters lose their values but keep their entries, so setting one again adds nothing to the
// list.
void CanvasAnimator::ResetToEntry() {
    for (auto& p : parameters)
        p.second = false;
    isShowWanted = false;
    state = State::Idle;
    time = 0.f;
    isFinished = true;
}

CanvasAnimator::BoundClip* CanvasAnimator::Current() {
    switch (state) {
    case State::Showing:
        return &show;
    case State::Hiding:
        return &hide;
    case State::Looping:
        return &loop;
    default:
        return nullptr;
    }
}

bool CanvasAnimator::IsRunnable() const {
    return !IsDestroyed() && IsActiveAndEnabled();
}

// Leaving out the start of the range makes an event on a frame boundary fire once: with steps 0 to
// 0.25 and 0.25 to 0.5, an event at 0.25 belongs to the first step only. includeStart adds the
// events exactly at the start, which Enter needs for those at time 0. Events fire in list order,
// which the clip has already sorted by time.
bool CanvasAnimator::FireEvents(float from, float to, bool includeStart) {
    BoundClip* slot = Current();
    if (!slot || !slot->clip) return true;
    const State firing = state;
    for (size_t i = 0; i < slot->clip->events.size(); ++i) {
        float t = slot->clip->events[i].time;
        bool crossed = (t > from && t <= to) || (includeStart && t == from);
        if (!crossed) continue;
        slot->events[i].Invoke();
        // A handler may switch the animator off (deactivating the screen) or move it on.
        if (!IsRunnable() || state != firing) return false;
    }
    return true;
}

// Writes only what the bound tracks cover. Each reference is tested at every use, so a track whose
// component can no longer be reached is passed over.
void CanvasAnimator::Sample(const BoundClip& slot, float t) {
    for (const BoundTrack& b : slot.tracks) {
        glm::vec4 v = b.track->Sample(t);
        switch (b.track->property) {
        case CanvasClip::Property::Offset:
            // Offset and scale use the first two numbers of the sampled value, rotation and alpha
            // only the first, matching how CanvasClip fills its keys.
            if (RectTransform* r = b.rect.Get()) r->animOffset = glm::vec2(v);
            break;
        case CanvasClip::Property::Scale:
            if (RectTransform* r = b.rect.Get()) r->animScale = glm::vec2(v);
            break;
        case CanvasClip::Property::Rotation:
            if (RectTransform* r = b.rect.Get()) r->animRotation = v.x;
            break;
        case CanvasClip::Property::Alpha:
            if (CanvasGroup* g = b.group.Get()) g->alpha = v.x;
            break;
        case CanvasClip::Property::Color:
            if (Image* i = b.image.Get())
                i->color = v;
            else if (Text* x = b.text.Get())
                x->color = v;
            break;
        }
    }
}

void CanvasAnimator::Enter(State next) {
    state = next;
    time = 0.f;
    BoundClip* slot = Current();
    const CanvasClip* clip = slot ? slot->clip.get() : nullptr;
    // A missing or zero-length clip is finished as soon as it is entered, so the next step may
    // already leave the state. An animator with only a show clip can thus pass through hiding and
    // be shown again.
    isFinished = next != State::Looping && (!clip || clip->length <= 0.f);
    if (!slot) return;
    // The first pose is written before the events at time 0, so their handlers find the elements
    // already in place.
    Sample(*slot, 0.f);
    FireEvents(0.f, 0.f, true);
}

void CanvasAnimator::Advance(float dt) {
    if (!IsRunnable()) return;
    // A negative step counts as zero, so the clip time does not run backwards.
    dt = std::max(0.f, dt);
    const bool hasScreenClips = show.clip || hide.clip;

    if (state == State::Looping) {
        const CanvasClip* clip = loop.clip.get();
        // This also guards the divisions by the length below.
        if (!clip || clip->length <= 0.f) return;
        float from = time;
        time += dt;
        // Events of every pass crossed this frame, in order.
        double len = clip->length;
        // Each pass sees the step shifted into its own time. With a length of 2, a step from 1.5
        // to 2.5 gives pass 0 the range 1.5 to 2.5 and pass 1 the range -0.5 to 0.5. An event at
        // 1.75 fires in pass 0, and events at 0 and 0.25 fire in pass 1.
        long first = static_cast<long>(std::floor(from / len));
        // The cap drops events, not time: a step far longer than the clip still ends at the right
        // place in the loop.
        long last = std::min(static_cast<long>(std::floor(time / len)), first + kMaxLoopPasses);
        for (long k = first; k <= last; ++k) {
            float lo = static_cast<float>(from - k * len), hi = static_cast<float>(time - k * len);
            if (!FireEvents(lo, hi, false)) return;
        }
        // Keep the time small; the pose only needs where in the pass it is.
        time = static_cast<float>(std::fmod(static_cast<double>(time), len));
        // Sampled after the events, unlike show and hide clips. If a handler stops the animator,
        // this pose is not written.
        Sample(loop, time);
        return;
    }

    if (state == State::Showing || state == State::Hiding) {
        // As the step found it, before any event of the step.
        const bool wantsShown = isShowWanted;
        BoundClip& slot = *Current();
        if (!isFinished) {
            float length = slot.clip ? slot.clip->length : 0.f;
            float from = time;
            // Stopping at the length makes the last sample land on the end pose: with a length of
            // 0.5, a step of 0.05 from 0.48 ends at 0.5, not 0.53.
            time = std::min(time + dt, length);
            Sample(slot, time);
            // Set before the events fire, so a handler of the last event already finds IsPlaying
            // false.
            if (time >= length) isFinished = true;
            if (!FireEvents(from, time, false)) return;
        }
        if (!isFinished) return;
        // The value read at the start of the step decides, so a "Show" changed by one of this
        // step's handlers is acted on in the next step. Time left over from the finished clip is
        // not carried into the new one.
        if (state == State::Showing && !wantsShown)
            Enter(State::Hiding);
        else if (state == State::Hiding && wantsShown)
            Enter(State::Showing);
        return;
    }

    // Idle.
    if (hasScreenClips) {
        // With a hide clip alone, showing is still entered first and ends at once, which gives the
        // hide clip a state to start from. A loop clip set beside either screen clip is not
        // entered.
        if (isShowWanted) Enter(State::Showing);
    } else if (loop.clip) {
        Enter(State::Looping);
    }
}

void CanvasAnimator::AdvanceAll(float dt) {
    // Handlers may create or destroy animators: walk a copy; the destroyed ones' memory lives on until
    // the end of the frame, and they are skipped.
    ScratchVector<CanvasAnimator*> scratch;
    std::vector<CanvasAnimator*>& copy = *scratch;
    // Room as the list's, so that each new most of animators does not cost an allocation.
    if (copy.capacity() < List().size()) copy.reserve(List().capacity());
    copy.assign(List().begin(), List().end());
    // Animators created by a handler during this walk are not in the copy, so they take their
    // first step in the next call.
    for (CanvasAnimator* a : copy)
        if (!a->IsDestroyed()) a->Advance(dt);
}

namespace {
// Null means either that no clip was written or that it was bad. A bad one is logged and the
// component is still made without it, whereas a bad clip path fails the template.
std::shared_ptr<const CanvasClip> InlineClip(const CanvasClip::Record& record, const char* field) {
    if (record.IsEmpty()) return nullptr;
    std::string error;
    std::shared_ptr<CanvasClip> clip = CanvasClip::FromRecord(record, field, error);
    if (!clip) {
        Log::Write(std::string("engine: data error: CanvasAnimator.") + field + ": " + error);
        return nullptr;
    }
    return clip;
}
} // namespace

IRONHULL_REGISTER_COMPONENT(CanvasAnimator, [](CanvasAnimator& c, FieldReader& f) {
    ReadEnabled(c, f);
    f("show", c.showClipPath)("hide", c.hideClipPath)("loop", c.loopClipPath);
    CanvasClip::Record show, hide, loop;
    f("showClip", show)("hideClip", hide)("loopClip", loop);
    if (f.Failed()) return;
    // A clip file named here is data of this template: a missing or bad one is this file's error.
    for (const auto& [field, path] : {std::pair<const char*, const std::string&>{"show", c.showClipPath},
                                      {"hide", c.hideClipPath},
                                      {"loop", c.loopClipPath}}) {
        std::string error;
        // The clip is dropped here, but Load keeps it in its cache, so OnCreate finds it there
        // without reading the file again unless the cache was cleared in between.
        if (!path.empty() && !CanvasClip::Load(path, &error)) return f.Fail(std::string(field) + ": " + error);
    }
    // Set only when a clip was built, so a path given for the same slot still serves when the
    // inline one is absent or bad.
    if (auto clip = InlineClip(show, "showClip")) c.showClip = clip;
    if (auto clip = InlineClip(hide, "hideClip")) c.hideClip = clip;
    if (auto clip = InlineClip(loop, "loopClip")) c.loopClip = clip;
});

} // namespace engine
