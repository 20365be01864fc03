// Runtime behaviour of the original platform that the libraries rely on: the 15-bit
// linear congruential random generator (process-wide, like the C runtime's) and the
// time-in-seconds value the libraries seed it with. Tests pin both.
#pragma once

#include <cstdint>
#include <optional>

namespace crt {

// Largest value rand() returns.
inline constexpr int RAND_MAX_15 = 0x7FFF;

// Seeds the process-wide generator.
void srand(std::uint32_t seed);

// Next value: state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
int rand();

// Seconds since the epoch, as time(nullptr) gave them; the pinned value when one is set.
std::int64_t time_seconds();

// Pins time_seconds() to a fixed value (tests, reproducible runs); nullopt unpins it.
void pin_time(std::optional<std::int64_t> seconds);

// srand(time_seconds()), the way the libraries seed the generator before shuffling.
void seed_from_time();

}  // namespace crt
