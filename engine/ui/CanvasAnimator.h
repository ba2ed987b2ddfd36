#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/BlockRecycler.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/resources/UiEvent.h"
#include "engine/ui/CanvasClip.h"

namespace engine {

class CanvasGroup;
class Image;
class RectTransform;
class Text;

// Plays a screen's show and hide animations from one bool parameter, "Show", and an optional looping
// clip (a pulsing button, the playing look of a row). It advances in real time, so screens animate
// while the game is paused.
//
// States: idle (the entry state), showing, hiding and looping. From idle, "Show" true starts the show
// clip; once the show clip has played to its end, "Show" false starts the hide clip, and once the hide
// clip has played to its end, "Show" true starts the show clip again. A clip that is running is
// therefore always played to its end, events included, before the other one starts. An animator with
// a loop clip and no show or hide clip loops it from idle. Finished clips leave the pose as last
// sampled.
//
// Every activation of the object, and every enabling of the animator, resets it to idle with every
// parameter false; a disabled animator stops sampling. Setting a parameter while the object is
// inactive is harmless (and forgotten at the next activation).
class CanvasAnimator : public Component {
public:
    enum class State { Idle, Showing, Hiding, Looping };

    // The clips, written inline in data ("showClip", "hideClip", "loopClip") or named by their
    // resource paths ("show", "hide", "loop"), which are loaded on creation.
    std::shared_ptr<const CanvasClip> showClip;
    std::shared_ptr<const CanvasClip> hideClip;
    std::shared_ptr<const CanvasClip> loopClip;
    std::string showClipPath;
    std::string hideClipPath;
    std::string loopClipPath;

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;

    State CurrentState() const { return state; }
    // Seconds into the current clip.
    float ClipTime() const { return time; }
    // A clip is running (not finished, or looping).
    bool IsPlaying() const;

    // Replaces the clips; they are bound at once when the animator exists, and it goes back to idle.
    void SetClips(std::shared_ptr<const CanvasClip> show, std::shared_ptr<const CanvasClip> hide,
                  std::shared_ptr<const CanvasClip> loop = nullptr);

    void OnCreate() override;
    void OnActivate() override;
    void OnEnabledChanged() override;
    void OnDestroy() override;

    // Steps one animator by `dt` seconds; the animation phase steps all of them in creation order.
    void Advance(float dt);
    static void AdvanceAll(float dt);

private:
    struct BoundTrack {
        const CanvasClip::Track* track = nullptr;
        Ref<RectTransform> rect;
        Ref<CanvasGroup> group;
        Ref<Image> image;
        Ref<Text> text;
    };
    struct BoundClip {
        std::shared_ptr<const CanvasClip> clip;
        // In recycled memory, as screens are made in play.
        ListVector<BoundTrack> tracks;
        ListVector<UiEvent<>> events; // one per clip event, same order
    };

    void Bind(BoundClip& slot, std::shared_ptr<const CanvasClip> clip);
    void ResetToEntry();
    void Enter(State next);
    // Fires events with times in (from, to] of the current clip; false when an event switched the
    // animator off (its object deactivated, or it was destroyed or disabled).
    bool FireEvents(float from, float to, bool includeStart);
    void Sample(const BoundClip& slot, float t);
    BoundClip* Current();
    bool IsRunnable() const;

    ListVector<std::pair<std::string, bool>> parameters;
    BoundClip show, hide, loop;
    State state = State::Idle;
    float time = 0.f;
    bool isFinished = true;
    bool isCreated = false;
    // The "Show" parameter as it stands, asked for on every step of a screen: without the search by
    // name.
    bool isShowWanted = false;
};

} // namespace engine
