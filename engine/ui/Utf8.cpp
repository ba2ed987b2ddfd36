#include "engine/ui/Utf8.h"

namespace engine {

namespace {
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}
} // namespace

size_t Utf8::Length(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if (!IsContinuation(c)) ++n;
    return n;
}

bool Utf8::PopBack(std::string& s) {
    if (s.empty()) return false;
    size_t end = s.size();
    size_t start = end - 1;
    // Step back over at most three continuation bytes to the lead byte of their sequence. Without
    // one (a stray byte after plain ASCII) only the last byte goes.
    while (start > 0 && IsContinuation(s[start]) && end - start < 4)
        --start;
    if (start != end - 1 && static_cast<unsigned char>(s[start]) < 0xC0u) start = end - 1;
    s.erase(start);
    return true;
}

void Utf8::Truncate(std::string& s, size_t maxCodePoints) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsContinuation(s[i])) continue;
        if (n == maxCodePoints) {
            s.erase(i);
            return;
        }
        ++n;
    }
}

} // namespace engine
