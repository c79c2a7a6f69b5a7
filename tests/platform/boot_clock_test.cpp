/*
 * Checks that BootClock moves with real time: a 20 ms sleep must show as at least 20 ms and under
 * 5 seconds.
 */
#include "platform/boot_clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace erp {
namespace {

TEST(BootClockTest, CountsTheRealTimeThatPasses)
{
    const auto before = BootClock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto after = BootClock::now();
    EXPECT_GE(after - before, std::chrono::milliseconds(20));
    EXPECT_LT(after - before, std::chrono::seconds(5));
}

} // namespace
} // namespace erp
