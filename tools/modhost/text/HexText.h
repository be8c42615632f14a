#pragma once

#include <cstdint>
#include <string>

// A word as modhost's messages show it: "0x5345504C", upper-case digits.
std::string hexText(std::uintmax_t value);
