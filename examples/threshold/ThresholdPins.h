#pragma once

#include <cstdint>

// Threshold's pins, in the order of its pin table, and the lists of its two
// list pins (the pin table and the GUI side read the same texts).
namespace threshold {

inline constexpr std::int32_t kLevel = 0;      // list input "Level"
inline constexpr std::int32_t kThreshold = 1;  // list input "Threshold"
inline constexpr std::int32_t kReached = 2;    // boolean output "Reached"

inline constexpr const char* kLevelList = "range 0,10";
inline constexpr const char* kThresholdList = "range 0,10";

}  // namespace threshold
