// Every test of the battery runs under a watchdog: a hang aborts the run with the
// test's name instead of stalling CI. Tests with a random seed arm their own,
// shorter watchdog that also prints the seed.
#include "AbuseSupport.h"

#include <memory>

namespace
{

class WatchEveryTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_watchdog =
            std::make_unique<abuse::Watchdog>(abuse::kBudget + std::chrono::seconds(30), abuse::baseSeed());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_watchdog.reset(); }
    std::unique_ptr<abuse::Watchdog> m_watchdog;
};

const bool g_installed = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new WatchEveryTest);
    return true;
}();

} // namespace

namespace
{

// The watchdog itself: a test that outlives its budget ends the process, naming
// the seed; one that finishes in time is left alone.
TEST(WatchdogDeathTest, AbortsAHungTestWithItsSeed)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            abuse::Watchdog watchdog(std::chrono::seconds(1), 4242);
            std::this_thread::sleep_for(std::chrono::seconds(5));
        },
        "still running after 1 s \\(seed 4242\\)");
    abuse::Watchdog watchdog(std::chrono::seconds(1), 1);
}

} // namespace
