#include "text/Wildcard.h"

#include <cstddef>

namespace {

// Matches the set that opens at pattern[at] == '[' against `c`. Sets `end`
// to the position after its `]`; false (and `end` untouched) when the set
// has no closing `]`, in which case the `[` is an ordinary character.
bool setMatches(std::string_view pattern, std::size_t at, char c, bool& matched, std::size_t& end) {
    std::size_t i = at + 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    bool found = false;
    bool first = true;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == ']' && !first) {
            matched = found != negated;
            end = i + 1;
            return true;
        }
        first = false;
        char low = pattern[i];
        if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
        char high = low;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            i += 2;
            high = pattern[i];
            if (high == '\\' && i + 1 < pattern.size()) high = pattern[++i];
        }
        if (low <= c && c <= high) found = true;
    }
    return false;
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view text) {
    // Where to go back to after a mismatch: the last star, and the text
    // position it is tried at next.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const char token = pattern[p];
            if (token == '*') {
                starAt = p++;
                starText = t;
                continue;
            }
            bool matched = false;
            std::size_t next = p + 1;
            if (token == '?') {
                matched = true;
            } else if (token == '[' && setMatches(pattern, p, text[t], matched, next)) {
                // matched and next set by the set
            } else if (token == '\\' && p + 1 < pattern.size()) {
                matched = pattern[p + 1] == text[t];
                next = p + 2;
            } else {
                matched = token == text[t];
            }
            if (matched) {
                p = next;
                ++t;
                continue;
            }
        }
        if (starAt == std::string_view::npos) return false;
        p = starAt + 1;
        t = ++starText;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}
