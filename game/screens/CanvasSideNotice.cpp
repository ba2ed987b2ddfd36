#include "game/screens/CanvasSideNotice.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Clock.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/UiHandlers.h"
#include "engine/ui/Text.h"
#include "game/core/manager/Manager.h"
#include "game/core/settings/Option.h"
#include "game/screens/CanvasEntity.h"

namespace game {

IRONHULL_REGISTER_COMPONENT(CanvasSideNotice, [](CanvasSideNotice& c, FieldReader& f) {
    f("header", c.header)("content", c.content)("window", c.window)("audNotice", c.audNotice);
});

static const bool kHandlersRegistered =
    engine::UiHandlers::Register("CanvasSideNotice.HasAnimGoneBack", &CanvasSideNotice::HasAnimGoneBack);

namespace {

float Now() {
    return static_cast<float>(engine::Clock::Time());
}

} // namespace

void CanvasSideNotice::OnCreate() {
    (void)kHandlersRegistered;
    entity = CanvasEntity::AttachScreen(*this, [this](bool flag) { Set(flag); });
    // Side panels stay active when hidden; their routines run for the whole run.
    if (CanvasEntity* e = entity.Get()) {
        e->keepActiveAfterAnimEnd = true;
        e->onAnimEnd = [this] { OnAnimEnd(); };
    }
    engine::World::SubscribeAfterLoad(this, [this] { ++loadCount; });
    Option::AddAudSF(audNotice);
    pending.resize(kKeptPending);
    for (Pending& p : pending) {
        p.header.reserve(kKeptTextRoom);
        p.content.reserve(kKeptTextRoom);
    }
    if (engine::Text* text = header.Get()) text->text.reserve(kKeptTextRoom);
    if (engine::Text* text = content.Get()) text->text.reserve(kKeptTextRoom);
}

void CanvasSideNotice::Init(float newDuration, std::string_view newHeader, std::string_view newContent,
                            FollowUp newFollowUp) {
    GetObject().SetActive(true);
    StartRoutine(Request(newDuration, TakePending(newHeader, newContent), std::move(newFollowUp), loadCount));
}

int CanvasSideNotice::TakePending(std::string_view newHeader, std::string_view newContent) {
    size_t slot = 0;
    while (slot < pending.size() && pending[slot].isTaken) ++slot;
    if (slot == pending.size()) pending.emplace_back();
    Pending& p = pending[slot];
    p.header.assign(newHeader);
    p.content.assign(newContent);
    p.isTaken = true;
    return static_cast<int>(slot);
}

bool CanvasSideNotice::ShowsContent(std::string_view text) const {
    const engine::Text* shown = content.Get();
    return shown ? std::string_view(shown->GetText()) == text : text.empty();
}

engine::Routine CanvasSideNotice::Request(float newDuration, int slot, FollowUp newFollowUp, int loadCountAtRequest) {
    // The slot is given back however the request ends, a scene load's stop included; the panel may
    // be gone by then.
    struct GiveBack {
        engine::Ref<CanvasSideNotice> notice;
        int slot;
        ~GiveBack() {
            if (CanvasSideNotice* n = notice.Get()) n->pending[static_cast<size_t>(slot)].isTaken = false;
        }
    } giveBack{engine::Ref<CanvasSideNotice>(this), slot};
    if (ShowsContent(pending[static_cast<size_t>(slot)].content)) co_return;
    for (;;) {
        while (IsShowing()) {
            if (Manager::IsLoadingScene()) co_return;
            co_await engine::Seconds(kPollInterval);
        }
        co_await engine::Seconds(kShowDelay);
        // Any load since the request, even a quick reload of the same scene, makes it stale.
        if (Manager::IsLoadingScene() || loadCount != loadCountAtRequest) co_return;
        // Another request got the panel first: one whose follow-up still waits is never replaced, or
        // that follow-up (a strike's button) would be lost.
        if (!HasPendingFollowUp()) break;
    }
    isActive = true;
    duration = newDuration;
    // Assigned in place: the texts keep their room from one notice to the next.
    const Pending& texts = pending[static_cast<size_t>(slot)];
    if (engine::Text* text = header.Get()) text->text.assign(texts.header);
    if (engine::Text* text = content.Get()) text->text.assign(texts.content);
    followUp = std::move(newFollowUp);
    startTime = Now();
    Set(true);
    if (engine::AudioSource* chime = audNotice.Get()) chime->Play();
}

void CanvasSideNotice::OnUpdate() {
    if (!IsShowing()) CloseTimedOut();
}

bool CanvasSideNotice::IsShowing() const {
    return Now() - startTime < duration;
}

void CanvasSideNotice::CloseTimedOut() {
    if (followUp) {
        // Cleared before it runs: the follow-up may ask for the next notice itself.
        FollowUp run = std::move(followUp);
        followUp = nullptr;
        run();
    }
    Set(false);
}

void CanvasSideNotice::Set(bool flag) {
    if (flag && !Manager::CanShowNormalCanvas()) return;
    if (CanvasEntity* e = entity.Get()) e->Activate(flag);
    if (!flag) Init();
}

void CanvasSideNotice::Init() {
    if (engine::Text* text = content.Get()) text->text.clear();
    followUp = nullptr;
}

void CanvasSideNotice::HasAnimGoneBack() {
    hasAnimGoneBack = true;
}

void CanvasSideNotice::OnAnimEnd() {
    if (hasAnimGoneBack) isActive = false;
    hasAnimGoneBack = false;
}

} // namespace game
