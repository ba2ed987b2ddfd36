#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioSource;
class Node;
class Text;
} // namespace engine

namespace game {

class CanvasEntity;

// The side panel that shows one message at a time, with a header and a text, for a given time, and
// can run a follow-up when that time is over. It lives for the whole run; requests wait on the panel
// in routines of their own until it is free.
class CanvasSideNotice : public engine::Component {
public:
    using FollowUp = std::function<void()>;

    static constexpr float kPollInterval = 1.f;
    static constexpr float kShowDelay = 0.25f;

    void OnCreate() override;
    void OnUpdate() override;

    // Asks for a notice; it shows once the panel is free, unless the same text is already up or a
    // scene load comes first.
    void Init(float duration, std::string_view header, std::string_view content, FollowUp followUp);
    // Shows (refused while a scene loads), or hides and clears.
    void Set(bool flag);
    // Clears the text and the follow-up.
    void Init();
    // The notice's time is over: its follow-up runs, once, and the panel hides.
    void CloseTimedOut();
    bool IsShowing() const;
    // A follow-up waits for the notice on the panel.
    bool HasPendingFollowUp() const { return static_cast<bool>(followUp); }
    // The hide clip's event, and the end of the hide.
    void HasAnimGoneBack();
    void OnAnimEnd();

    // ---- Fields, in declared order ----
    engine::Ref<engine::Text> header;
    engine::Ref<engine::Text> content;
    // Not used.
    engine::Ref<engine::Node> window;
    float startTime = 0.f;
    float duration = 0.f;
    engine::Ref<CanvasEntity> entity;
    FollowUp followUp;
    bool hasAnimGoneBack = false;
    bool isActive = false;
    // Played when a notice slides in.
    engine::Ref<engine::AudioSource> audNotice;
    // Scene loads seen since the panel was made: a request made before a load never shows after it.
    int loadCount = 0;

private:
    // A waiting request's texts. The slots are kept for the whole run and their strings keep their
    // room, so the first notice of a kind met in play costs no heap call.
    struct Pending {
        std::string header;
        std::string content;
        bool isTaken = false;
    };
    static constexpr int kKeptPending = 8;
    static constexpr size_t kKeptTextRoom = 192;

    int TakePending(std::string_view header, std::string_view content);
    engine::Routine Request(float duration, int slot, FollowUp followUp, int loadCountAtRequest);
    bool ShowsContent(std::string_view text) const;

    std::vector<Pending> pending;
};

} // namespace game
