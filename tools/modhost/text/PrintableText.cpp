/*
 * Replaces each byte below 0x20, and 0x7F, with \xNN; bytes from 0x80 up pass unchanged.
 */
#include "text/PrintableText.h"

#include <cstdio>

std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}
