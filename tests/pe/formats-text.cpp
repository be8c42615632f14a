// snprintf as C++ has it with mingw (its own, through stdio), which reads the
// C runtime's locale data.
#include <cstdio>

int describe(char* text, unsigned size, double value) {
    return std::snprintf(text, size, "%.2f", value);
}
