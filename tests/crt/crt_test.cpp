/*
 * Checks that a seed fixes the sequence of random numbers and that a pinned clock can supply the
 * seed; the generator's state is shared, so each test seeds before it draws.
 */
#include "platform/crt/crt.h"

#include <gtest/gtest.h>

TEST(CrtRand, FirstValuesAfterSeedOne) {
  crt::srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) {
    EXPECT_EQ(crt::rand(), value);
  }
}

TEST(CrtRand, SameSeedSameSequenceAndRange) {
  crt::srand(12345);
  int first[100];
  for (int& v : first) {
    v = crt::rand();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, crt::RAND_MAX_15);
  }
  crt::srand(12345);
  for (int v : first) {
    EXPECT_EQ(crt::rand(), v);
  }
}

TEST(CrtTime, PinnedTimeSeedsTheGenerator) {
  crt::pin_time(1000);
  EXPECT_EQ(crt::time_seconds(), 1000);
  crt::seed_from_time();
  const int a = crt::rand();
  crt::srand(1000);
  EXPECT_EQ(crt::rand(), a);
  // Unpins the clock, which would otherwise stay at 1000 for later tests.
  crt::pin_time(std::nullopt);
  EXPECT_GT(crt::time_seconds(), 1600000000);
}
