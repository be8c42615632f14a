#pragma once

#include "PinIndex.h"

// Threshold's pins, in the order of its pin table, and the lists of its two
// list pins (the pin table and the GUI side read the same texts).
namespace threshold {

// Threshold.cpp checks them against its pin table (PinIndex.h).
inline constexpr PinIndex<"Level"> kLevel{0};          // list input
inline constexpr PinIndex<"Threshold"> kThreshold{1};  // list input
inline constexpr PinIndex<"Reached"> kReached{2};      // boolean output

inline constexpr const char* kLevelList = "range 0,10";
inline constexpr const char* kThresholdList = "range 0,10";

}  // namespace threshold
