/*
 * Lists the texts on screen as plain lines. Shown picks the outermost canvases that are showing,
 * puts the top one first and gathers the texts beneath each; Print formats that list, and
 * PrintShown sends it to stdout. Nothing is kept between calls.
 */
#include "tools/headless/ScreenPrinter.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/screens/CanvasEntity.h"

namespace headless {

namespace {

// A canvas nested under another is left out, so it doesn't appear as a screen of its own.
bool IsRoot(const engine::Canvas& c) {
    for (const engine::Node* n = c.GetNode().Parent(); n; n = n->Parent())
        if (n->GetObject().GetComponent<engine::Canvas>()) return false;
    return true;
}

// A game screen that is hidden, or hiding, may keep its canvas active.
bool IsShowing(const engine::Canvas& c) {
    // The walk starts at the canvas's own node, and the nearest CanvasEntity decides. A canvas
    // with none at or above it counts as showing.
    for (const engine::Node* n = &c.GetNode(); n; n = n->Parent())
        if (const auto* screen = n->GetObject().GetComponent<game::CanvasEntity>()) return screen->flag;
    return true;
}

// Keeps one text on one output line; "a\r\nb" loses its carriage return and gets a written-out \n.
std::string OneLine(std::string_view text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += "\\n";
        else if (ch != '\r')
            out += ch;
    }
    return out;
}

} // namespace

std::vector<ScreenPrinter::Screen> ScreenPrinter::Shown() {
    std::vector<engine::Canvas*> canvases;
    for (engine::Canvas* c : engine::Canvas::All())
        if (!c->IsDestroyed() && c->IsActiveAndEnabled() && IsRoot(*c) && IsShowing(*c))
            canvases.push_back(c);
    // Drawn by sort order, equal orders in creation order, the later on top: the reverse is top first.
    std::stable_sort(canvases.begin(), canvases.end(), [](const engine::Canvas* a, const engine::Canvas* b) {
        return a->sortOrder < b->sortOrder;
    });
    // For A, B and C created in that order with sort orders 0, 5 and 5, this gives C, B, A.
    // Sorting downwards instead would leave B ahead of C.
    std::reverse(canvases.begin(), canvases.end());
    std::vector<Screen> out;
    for (const engine::Canvas* c : canvases) {
        Screen screen;
        screen.name = c->GetObject().Name();
        std::vector<engine::Text*> texts;
        c->GetObject().GetComponentsInChildren<engine::Text>(texts);
        // A screen whose texts are all disabled or empty is still listed, by its name alone.
        for (const engine::Text* t : texts)
            if (t->Enabled() && !t->GetText().empty()) screen.texts.push_back(OneLine(t->GetText()));
        out.push_back(std::move(screen));
    }
    return out;
}

// Every line ends in a newline, and an empty list gives an empty string.
std::string ScreenPrinter::Print(const std::vector<Screen>& screens) {
    std::string out;
    for (const Screen& s : screens) {
        out += "screen: " + s.name + "\n";
        for (const std::string& t : s.texts)
            out += "  " + t + "\n";
    }
    return out;
}

void ScreenPrinter::PrintShown() {
    std::fputs(Print(Shown()).c_str(), stdout);
}

} // namespace headless
