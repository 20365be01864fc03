// The original runtime's generator and clock seed; see crt.h.
#include "platform/crt/crt.h"

#include <ctime>

namespace crt {
namespace {

std::uint32_t g_state = 1;  // the runtime starts as if srand(1) had been called
std::optional<std::int64_t> g_pinned_time;

}  // namespace

void srand(std::uint32_t seed) { g_state = seed; }

int rand() {
  g_state = g_state * 214013u + 2531011u;  // wraps modulo 2^32, as the 32-bit runtime did
  return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

std::int64_t time_seconds() {
  if (g_pinned_time) {
    return *g_pinned_time;
  }
  return static_cast<std::int64_t>(std::time(nullptr));
}

void pin_time(std::optional<std::int64_t> seconds) { g_pinned_time = seconds; }

void seed_from_time() { srand(static_cast<std::uint32_t>(time_seconds())); }

}  // namespace crt
