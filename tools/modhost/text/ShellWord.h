#pragma once

#include <string>
#include <string_view>

// The word as a POSIX shell reads it back unchanged: as it is when it holds
// only characters no shell treats specially, else in single quotes (a quote
// inside written '\''). For the commands modhost prints for copying, such as
// the one that replays a stress run.
std::string shellWord(std::string_view word);
