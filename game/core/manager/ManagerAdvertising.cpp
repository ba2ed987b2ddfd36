/*
 * Counts requests for an ad and shows a rewarded video on every third one, after a delay. The
 * count is static, so all callers add to the same one, and a statics reset puts it back to 0.
 * InitAd leaves a service that is already initialized alone.
 */
#include "game/core/manager/Manager.h"

#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/platform/Advertising.h"

namespace game {

namespace {

const bool kStaticsRegistered = (engine::Statics::OnReset([] { Manager::adRequestedCount = 0; }), true);

constexpr const char* kVideoPlacement = "rewardedVideo";

} // namespace

void Manager::InitAd() {
    (void)kStaticsRegistered;
    engine::AdService& service = engine::Advertising::Service();
    if (!service.IsInitialized()) service.Initialize(adGameId, false);
}

void Manager::RequestAdCountDelayed(int delay) {
    ++adRequestedCount;
    // Starting from 0, the first two calls stop here; the third clears the count and starts the
    // wait with its own delay, the earlier two delays having no effect.
    if (adRequestedCount < 3) return;
    adRequestedCount = 0;
    StartRoutine(ShowAdDelayed(delay));
}

engine::Routine Manager::ShowAdDelayed(int delay) {
    co_await engine::Seconds(static_cast<float>(delay));
    ShowRewardedAd();
}

void Manager::ShowRewardedAd() {
    engine::AdService& service = engine::Advertising::Service();
    engine::Log::Write("Requestion ad");
    engine::Log::Write(std::string("Platform is ") + (service.IsSupported() ? "" : "not ") + "supported and " +
                       (service.IsInitialized() ? "" : "not ") + "initialized");
    if (service.IsReady(kVideoPlacement))
        service.Show(kVideoPlacement, [](engine::AdService::ShowResult result) { HandleShowResult(result); });
    else
        engine::Log::Write("Ad Not ready");
}

void Manager::HandleShowResult(engine::AdService::ShowResult) {}

void Manager::VideoAdFinishListener() {}

} // namespace game
