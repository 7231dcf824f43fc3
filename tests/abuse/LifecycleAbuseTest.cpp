#include "AbuseSupport.h"

namespace
{

using abuse::GuardedAudio;
using abuse::Random;

// Many instances created and closed in a row, some after audio has run: nothing may
// leak (the sanitized run checks), crash or come up in a different state.
TEST(Lifecycle, ThousandCreateCloseCycles)
{
    Random random(1);
    SCOPED_TRACE("seed " + std::to_string(random.seed));
    abuse::Watchdog watchdog(abuse::kBudget, random.seed);
    hostlib::PluginHost host;
    ASSERT_TRUE(host.load(abuse::modulePath())) << host.error();
    const int cycles = abuse::scaled(1000);
    GuardedAudio audio(6, 256);
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        ASSERT_TRUE(host.instantiate()) << host.error() << " in cycle " << cycle;
        AEffect* effect = host.effect();
        ASSERT_EQ(effect->numPrograms, 10);
        ASSERT_EQ(effect->numParams, 6);
        switch (random.uniform(0, 3))
        {
        case 0: // closed right away
            break;
        case 1: // opened, resumed, one block, suspended
            host.open();
            host.setSampleRate(random.chance(0.5) ? 44100.0f : 96000.0f);
            host.setBlockSize(256);
            host.resume();
            audio.in(0)[0] = 1.0f;
            host.process(audio.inputs(), audio.outputs(), 256);
            host.suspend();
            break;
        case 2: // a program switch and a bank read
        {
            int32_t program = random.uniform(0, 9);
            host.setProgram(program);
            ASSERT_EQ(host.program(), program);
            ASSERT_EQ(host.getChunk(false).size(), abuse::kBankSize);
            break;
        }
        default: // closed while resumed, without suspend
            host.resume();
            host.process(audio.inputs(), audio.outputs(), 100);
            break;
        }
        ASSERT_TRUE(audio.intact()) << "cycle " << cycle;
        host.close();
    }
}

// A fresh instance after many others starts in the factory state: the first
// program current, its name and the bank as after the very first creation.
TEST(Lifecycle, EveryInstanceStartsInTheFactoryState)
{
    hostlib::PluginHost first;
    ASSERT_TRUE(first.start(abuse::modulePath())) << first.error();
    const std::vector<unsigned char> factoryBank = first.getChunk(false);
    ASSERT_EQ(factoryBank.size(), abuse::kBankSize);
    // Change the first instance thoroughly, then keep it open beside the others.
    first.setProgram(4);
    first.setParameter(2, 0.1f);
    first.setProgramName("changed");

    hostlib::PluginHost host;
    ASSERT_TRUE(host.load(abuse::modulePath())) << host.error();
    for (int cycle = 0; cycle < abuse::scaled(40); ++cycle)
    {
        ASSERT_TRUE(host.instantiate()) << host.error();
        EXPECT_EQ(host.program(), 0);
        EXPECT_EQ(host.programName(), "classic flanger");
        EXPECT_EQ(host.getChunk(false), factoryBank) << "cycle " << cycle;
        host.setProgram(cycle % 10);
        host.setParameter(cycle % 6, 0.5f);
        host.close();
    }
    EXPECT_EQ(first.program(), 4);
    EXPECT_EQ(first.programName(), "changed");
}

} // namespace
