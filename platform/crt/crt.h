// Runtime behaviour of the original platform that the libraries rely on: the 15-bit
// linear congruential random generator (process-wide, like the C runtime's) and the
// time-in-seconds value the libraries seed it with. Tests pin both.
//
// The generator and the pinned clock exist once per process: this is a shared library of its
// own, so a deliverable and the host that loads it draw from one generator (a host's
// `--seed` pins the clock the library seeds from).
#pragma once

#include <cstdint>
#include <optional>

#if defined(_WIN32)
#if defined(geo_crt_EXPORTS)
#define CRT_API __declspec(dllexport)
#else
#define CRT_API __declspec(dllimport)
#endif
#else
#define CRT_API __attribute__((visibility("default")))
#endif

namespace crt {

// Largest value rand() returns.
inline constexpr int RAND_MAX_15 = 0x7FFF;

// Seeds the process-wide generator.
CRT_API void srand(std::uint32_t seed);

// Next value: state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
CRT_API int rand();

// Seconds since the epoch, as time(nullptr) gave them; the pinned value when one is set.
CRT_API std::int64_t time_seconds();

// Pins time_seconds() to a fixed value (tests, reproducible runs); nullopt unpins it.
CRT_API void pin_time(std::optional<std::int64_t> seconds);

// srand(time_seconds()), the way the libraries seed the generator before shuffling.
CRT_API void seed_from_time();

}  // namespace crt
