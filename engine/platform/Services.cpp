/*
 * Carries out the game's requests to the device, or only records them while the fakes are on. The
 * methods share one state object, S(), which holds the mode, the counters, the recorded addresses
 * and the opened SDL devices. OpenURL and Vibrate do their checks and bookkeeping first and look
 * at the mode last, so the records come out alike in both modes. A vibration that starts on the
 * real platform goes through Rumble, which tries a controller first and a haptic device second.
 * Reset closes the devices and returns to the fakes, so UsePlatform has to be called again
 * afterwards.
 */
#include "engine/platform/Services.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Statics.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct ServiceState {
    bool fake = true;
    bool mobileOverride = false;
    std::vector<std::string> urls;
    int quits = 0;
    int vibrationRequests = 0;
    int vibrationsStarted = 0;
    double vibratingUntil = -1.0;
    // Opened on first use and kept; dropped when the device goes away.
    SDL_GameController* controller = nullptr;
    SDL_Haptic* haptic = nullptr;
    bool hapticTried = false;
};

// Built on the first call, so code that runs during static initialisation can use it in any order.
ServiceState& S() {
    static ServiceState state;
    return state;
}

[[maybe_unused]] const bool registered = [] {
    Statics::OnReset([] { Services::Reset(); });
    return true;
}();

constexpr bool kBuiltForPhone =
#if defined(__ANDROID__) || defined(__IPHONEOS__)
    true;
#else
    false;
#endif

// Addresses are fixed in the game today; if one ever comes from data, only these schemes may pass.
bool IsAllowedUrl(std::string_view url) {
    if (url.empty() || url.size() > 2048) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return false;
    // A leading colon gives an empty scheme, which matches no entry; "Mailto:" is lowered to
    // "mailto" and passes.
    size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    static constexpr std::string_view kSchemes[] = {"http", "https", "mailto", "market", "itms-apps"};
    return std::find(std::begin(kSchemes), std::end(kSchemes), scheme) != std::end(kSchemes);
}

void CloseDevices() {
    ServiceState& s = S();
    if (s.controller) SDL_GameControllerClose(s.controller);
    if (s.haptic) SDL_HapticClose(s.haptic);
    s.controller = nullptr;
    s.haptic = nullptr;
    s.hapticTried = false;
}

// Unlike Haptic, a failed search is not remembered: each call without a controller scans again, so
// one plugged in later is found.
SDL_GameController* Controller() {
    ServiceState& s = S();
    if (s.controller && !SDL_GameControllerGetAttached(s.controller)) {
        SDL_GameControllerClose(s.controller);
        s.controller = nullptr;
    }
    if (s.controller) return s.controller;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        if ((s.controller = SDL_GameControllerOpen(i))) break;
    }
    return s.controller;
}

SDL_Haptic* Haptic() {
    ServiceState& s = S();
    // One failed attempt is final until CloseDevices clears the flag, so later vibrations do not
    // probe the hardware again.
    if (s.haptic || s.hapticTried) return s.haptic;
    s.hapticTried = true;
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
    if (SDL_NumHaptics() <= 0) return nullptr;
    s.haptic = SDL_HapticOpen(0);
    if (s.haptic && SDL_HapticRumbleInit(s.haptic) != 0) {
        SDL_HapticClose(s.haptic);
        s.haptic = nullptr;
    }
    return s.haptic;
}

void Rumble() {
    auto ms = static_cast<Uint32>(Services::kVibrationSeconds * 1000.0);
    if (SDL_GameController* c = Controller()) {
        // SDL returns 0 on success; a controller that cannot rumble falls through to the haptic
        // device.
        if (SDL_GameControllerRumble(c, 0xA000, 0xC000, ms) == 0) return;
    }
    if (SDL_Haptic* h = Haptic()) SDL_HapticRumblePlay(h, 0.75f, ms);
}

} // namespace

void Services::UsePlatform() {
    S().fake = false;
}
void Services::UseFakes() {
    S().fake = true;
}
bool Services::IsFake() {
    return S().fake;
}

void Services::OpenURL(std::string_view url) {
    ServiceState& s = S();
    if (!IsAllowedUrl(url)) {
        Log::Write("engine: refused to open the address \"" + std::string(url.substr(0, 200)) + "\"");
        return;
    }
    s.urls.emplace_back(url);
    if (s.fake) return;
    // Uses the stored copy because a string_view need not end in a null character, which the C
    // call requires.
    if (SDL_OpenURL(s.urls.back().c_str()) != 0)
        Log::Write("engine: could not open \"" + s.urls.back() + "\": " + SDL_GetError());
}

void Services::Quit() {
    ++S().quits;
    World::Quit();
}

void Services::Vibrate() {
    ServiceState& s = S();
    ++s.vibrationRequests;
    double now = Clock::RealTimeSinceStartup();
    // A merged request does not extend the running one: started at 1.0 it ends at 1.25, whether or
    // not another request comes at 1.1.
    if (now < s.vibratingUntil) return;
    s.vibratingUntil = now + kVibrationSeconds;
    ++s.vibrationsStarted;
    if (!s.fake) Rumble();
}

bool Services::IsVibrating() {
    return Clock::RealTimeSinceStartup() < S().vibratingUntil;
}

bool Services::IsMobile() {
    return kBuiltForPhone || S().mobileOverride;
}
void Services::SetMobileOverride(bool mobile) {
    S().mobileOverride = mobile;
}

const std::vector<std::string>& Services::OpenedURLs() {
    return S().urls;
}
int Services::QuitRequests() {
    return S().quits;
}
int Services::VibrationRequests() {
    return S().vibrationRequests;
}
int Services::VibrationsStarted() {
    return S().vibrationsStarted;
}

void Services::Reset() {
    CloseDevices();
    ServiceState& s = S();
    s.fake = true;
    s.mobileOverride = false;
    s.urls.clear();
    s.quits = 0;
    s.vibrationRequests = 0;
    s.vibrationsStarted = 0;
    // An end time left from before the reset would swallow new requests if the clock started again
    // from 0.
    s.vibratingUntil = -1.0;
}

} // namespace engine
