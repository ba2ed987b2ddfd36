#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/TextHash.h"

namespace engine {

// Object names and tags come from data (a scene's, a template's, "<template>(Clone)") and are given to
// object after object as units are made all through play. Each distinct text is kept once for the
// program's life and objects point at that copy, so a new object costs no allocation for its name
// however long the name is. The set of texts is bounded by the data, so nothing is ever taken out.
// For the world's own thread.
const std::string& KeptName(std::string_view text);


// A component's text field read from data (a clip's name, say): the text is kept once as above, and a
// component made from the same data costs nothing for its copy.
class KeptText {
public:
    KeptText() : text(&KeptName({})) {}
    KeptText(std::string_view t) : text(&KeptName(t)) {}
    KeptText& operator=(std::string_view t) {
        text = &KeptName(t);
        return *this;
    }

    const std::string& Str() const { return *text; }
    operator const std::string&() const { return *text; }
    operator std::string_view() const { return *text; }
    bool empty() const { return text->empty(); }
    friend bool operator==(const KeptText& a, std::string_view b) { return *a.text == b; }

private:
    const std::string* text;
};

} // namespace engine
