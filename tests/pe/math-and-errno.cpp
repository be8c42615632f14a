// What a plug-in of the small runtime may use of the C library: mingw's math
// functions (lroundf sets errno through msvcrt's _errno, sqrt reports through
// its matherr hook) and msvcrt's own functions.
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
int compare(const void* left, const void* right) {
    return *static_cast<const int*>(left) - *static_cast<const int*>(right);
}
}  // namespace

long quantise(float value, int* values, unsigned count) {
    std::qsort(values, count, sizeof *values, compare);
    return std::lround(value) + std::lround(std::sqrt(static_cast<double>(count))) +
           std::lround(std::sin(static_cast<double>(value)) * 100.0) +
           static_cast<long>(std::strtol("12", nullptr, 10));
}
