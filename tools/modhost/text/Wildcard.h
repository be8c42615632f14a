#pragma once

#include <string_view>

// Whether `text` matches the shell wildcard `pattern`, as a shell matches a
// file name: `*` any run of characters, `?` any one, `[abc]`, `[a-z]` and
// `[!a-z]` (or `[^a-z]`) one of a set or outside it, and a backslash takes
// the character after it as it is. A `[` with no closing `]` is itself.
// The same on every platform, which fnmatch is not.
bool matchesWildcard(std::string_view pattern, std::string_view text);
