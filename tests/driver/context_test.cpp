// The run's start time as the context writes it.
#include "driver/context.h"

#include <gtest/gtest.h>

namespace {

TEST(Context, StartTimeInUtc) {
  EXPECT_EQ(driver::UtcTimestamp(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(driver::UtcTimestamp(1798095662), "2026-12-24T07:01:02Z");
}

}  // namespace
