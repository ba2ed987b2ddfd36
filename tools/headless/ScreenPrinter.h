#pragma once

#include <string>
#include <vector>

namespace headless {

// The texts of the screens a player sees now, so that a script can check any screen from outside.
class ScreenPrinter {
public:
    struct Screen {
        // The screen's object, e.g. "Canvas Menu".
        std::string name;
        // Every shown text element, in the order of the screen's tree.
        std::vector<std::string> texts;
    };
    // Every shown screen, the top one first. A screen is shown when its canvas is active and, for
    // the game's screens, while it is showing (not hidden, not on its way out).
    static std::vector<Screen> Shown();
    // "screen: Canvas Menu" and then one indented text element a line; a line break inside a text
    // is written as "\n".
    static std::string Print(const std::vector<Screen>& screens);
    // The screens shown now, printed to stdout.
    static void PrintShown();
};

} // namespace headless
