#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The small things the game asks of the device: a browser page, quitting, a short vibration, and
// whether it runs on a phone.
//
// Until the application calls UsePlatform, and again after every test reset, the services are
// fakes: URLs are recorded instead of opened and no hardware is touched. Quit always reaches the
// world, and every request is counted either way.
class Services {
public:
    // The real platform: SDL's URL call, haptics and game-controller rumble.
    static void UsePlatform();
    static void UseFakes();
    static bool IsFake();

    // Opens the system browser. Only web, mail and store addresses are passed on; the address goes to
    // the platform's own URL call, never through a shell.
    static void OpenURL(std::string_view url);
    // Ends the main loop after the current frame.
    static void Quit();
    // One short vibration, or a rumble of an attached game controller; nothing when there is neither.
    // A request that arrives while one is still running merges into it.
    static void Vibrate();
    static constexpr double kVibrationSeconds = 0.25;

    // True on phones; a desktop reports true when the override is set (the --mobile switch), so the
    // touch layout can be played with a mouse.
    static bool IsMobile();
    static void SetMobileOverride(bool mobile);

    // ---- What the fakes saw (counted in both modes) ----
    static const std::vector<std::string>& OpenedURLs();
    static int QuitRequests();
    // Every Vibrate call, merged or not.
    static int VibrationRequests();
    // Vibrations actually started: requests minus the merged ones.
    static int VibrationsStarted();
    static bool IsVibrating();

    static void Reset();
};

} // namespace engine
