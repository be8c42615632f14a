#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A small pseudo-random generator (splitmix64) whose output depends on the
// seed alone, the same with every compiler and standard library, so that a
// seed replays a randomised run exactly.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // A number in [0, bound); 0 when bound is 0. The slight bias of the
    // remainder does not matter for choosing test steps.
    std::uint64_t below(std::uint64_t bound) { return bound == 0 ? 0 : next() % bound; }

    // True with the given chance, in percent.
    bool chance(unsigned percent) { return below(100) < percent; }

    // Any 32-bit word.
    std::int32_t word() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(next())); }

    // One element of a non-empty span.
    template <typename T>
    const T& pick(std::span<const T> choices) {
        return choices[static_cast<std::size_t>(below(choices.size()))];
    }

private:
    std::uint64_t state_;
};
