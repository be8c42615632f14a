#pragma once

#include <cstddef>
#include <string_view>

// The length of the valid UTF-8 sequence at `position` of the text, or 0 when
// the bytes there are not one (a plug-in's texts may hold any bytes).
std::size_t utf8SequenceLength(std::string_view text, std::size_t position);
