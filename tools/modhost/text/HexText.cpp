/*
 * Formats a value as 0x and upper-case hexadecimal digits, unpadded.
 */
#include "text/HexText.h"

#include <cstdio>

std::string hexText(std::uintmax_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%jX", value);
    return text;
}
