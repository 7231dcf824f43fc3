// The host library against small fake modules whose behaviour the tests know.
#include "hostlib/PluginHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "standardLib/MathConstants.h"

using hostlib::PluginHost;

namespace
{

// A fake module to load and the symbol name its entry must be found under. The pair has to match
// the FAKE_ENTRY value that module was built with.
struct EntryCase
{
    const char* module;
    const char* entry;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// EntryCase; otherwise a failing case prints as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.entry;
}

class EntryTest : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(EntryTest, FindsTheEntryAndInstantiates)
{
    PluginHost host;
    ASSERT_TRUE(host.load(GetParam().module)) << host.error();
    EXPECT_EQ(host.entryName(), GetParam().entry);
    ASSERT_TRUE(host.instantiate()) << host.error();
    ASSERT_NE(host.effect(), nullptr);
    // The fake's entry() writes this id into its record, so a match shows that effect() is the
    // record the entry returned.
    EXPECT_EQ(host.effect()->uniqueID, fourCharCode('F', 'a', 'k', 'e'));
}

// Test names may hold only letters, digits and underscores, which the three symbols do. The index
// gives MAIN_1 and main_2, names that differ by more than case.
INSTANTIATE_TEST_SUITE_P(Modules, EntryTest,
                         ::testing::Values(EntryCase{FAKE_MODULE_VSTPLUGINMAIN, "VSTPluginMain"},
                                           EntryCase{FAKE_MODULE_MAIN_UPPER, "MAIN"},
                                           EntryCase{FAKE_MODULE_MAIN_LOWER, "main"}),
                         [](const auto& info)
                         { return std::string(info.param.entry) + "_" + std::to_string(info.index); });

// One host goes through three refused loads in a row, so a failed load must leave it usable and
// each error text must belong to the latest attempt.
TEST(PluginHostTest, RefusesModulesItCannotUse)
{
    PluginHost host;
    EXPECT_FALSE(host.load("no-such-module.so"));
    EXPECT_NE(host.error().find("no-such-module.so"), std::string::npos);

    // A file that is not a module at all.
    const char* text = "not-a-module.so";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load() opens it.
    std::ofstream(text) << "hello";
    EXPECT_FALSE(host.load(text));
    EXPECT_FALSE(host.error().empty());
    std::remove(text);

    EXPECT_FALSE(host.load(FAKE_MODULE_NO_ENTRY));
    EXPECT_NE(host.error().find("no VST entry point"), std::string::npos);
    EXPECT_FALSE(host.instantiate());
    EXPECT_EQ(host.effect(), nullptr);
}

TEST(PluginHostTest, VersionZeroMakesTheEntryAnswerNull)
{
    PluginHost host;
    // Must come before instantiate(): the fake's entry asks for audioMasterVersion first and
    // returns null when the answer is 0.
    host.setHostVersion(0);
    ASSERT_TRUE(host.load(FAKE_MODULE_VSTPLUGINMAIN));
    EXPECT_FALSE(host.instantiate());
    EXPECT_EQ(host.effect(), nullptr);
    // The entry gives up right after its version question, so exactly one such call is on record
    // even though no instance came of it.
    EXPECT_EQ(host.callCount(audioMasterVersion), 1u);
    // Without an instance every convenience is a harmless no-op.
    EXPECT_EQ(host.dispatch(effGetVstVersion), 0);
    EXPECT_EQ(host.getParameter(0), 0.0f);
    EXPECT_TRUE(host.getChunk(false).empty());
}

TEST(PluginHostTest, RecordsCallbacksFromEntryParametersAndClose)
{
    PluginHost host;
    ASSERT_TRUE(host.start(FAKE_MODULE_VSTPLUGINMAIN)) << host.error();
    // The entry's calls arrive before the host knows the record.
    std::vector<hostlib::HostCall> calls = host.calls();
    // The fake calls back only from its entry, setParameter and effClose, so nothing else that
    // start() does can add to these two.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].opcode, audioMasterVersion);
    EXPECT_EQ(calls[1].opcode, audioMasterCurrentId);

    // Drops the two entry calls, so the list read next holds only what setParameter causes.
    host.clearCalls();
    // The fake stores the value and then reports audioMasterAutomate with the same index and with
    // the value in opt. The float passes through unchanged, which is why exact comparison works.
    host.setParameter(1, 0.25f);
    calls = host.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(calls[0].index, 1);
    EXPECT_EQ(calls[0].opt, 0.25f);
    EXPECT_EQ(host.getParameter(1), 0.25f);

    host.close();
    EXPECT_EQ(host.effect(), nullptr);
    // The fake answers effClose with one audioMasterIdle call, so this counts how often effClose
    // was sent. The callback must still work during close, and the record must stay readable after
    // it.
    EXPECT_EQ(host.callCount(audioMasterIdle), 1u);
    host.close(); // a second close changes nothing
    EXPECT_EQ(host.callCount(audioMasterIdle), 1u);
}

// Each setParameter makes one automate callback on the calling thread, so 4 threads of 500 calls
// must leave 2000 entries. A smaller count means that recording lost some.
TEST(PluginHostTest, RecordsCallbacksFromManyThreads)
{
    PluginHost host;
    ASSERT_TRUE(host.start(FAKE_MODULE_VSTPLUGINMAIN)) << host.error();
    host.clearCalls();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&host, t]
            {
                for (int i = 0; i < 500; ++i)
                    host.setParameter(t & 1, 0.5f);
            });
    // All threads must be joined before the count is read, and before the vector goes: destroying
    // a joinable std::thread ends the process.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(host.callCount(audioMasterAutomate), 2000u);
}

TEST(PluginHostTest, TextsChunksAndString2Parameter)
{
    PluginHost host;
    ASSERT_TRUE(host.start(FAKE_MODULE_VSTPLUGINMAIN)) << host.error();
    EXPECT_EQ(host.parameterName(0), "Gain");
    EXPECT_EQ(host.parameterName(1), "Other");
    EXPECT_EQ(host.parameterLabel(0), "dB");
    EXPECT_EQ(host.parameterDisplay(0), "0.50");

    // The fake reads the text with atof and divides by 100, so "50" becomes 0.5, which a float
    // holds exactly.
    EXPECT_TRUE(host.string2parameter(0, "50"));
    EXPECT_EQ(host.getParameter(0), 0.5f);

    const unsigned char bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The fake ignores the bank or program choice when it takes a chunk and copies at most 16
    // bytes, so this fills its whole store.
    host.setChunk(bytes, sizeof bytes, false);
    // The fake hands out a pointer to its own array and returns the length: 16 for index 0, 8 for
    // any other. The flag therefore shows up in the size of the result.
    std::vector<unsigned char> bank = host.getChunk(false);
    EXPECT_EQ(bank, std::vector<unsigned char>(bytes, bytes + 16));
    // The fake's program chunk is the first 8 bytes.
    EXPECT_EQ(host.getChunk(true), std::vector<unsigned char>(bytes, bytes + 8));
}

TEST(PluginHostTest, ProcessPassesTheHostBuffers)
{
    PluginHost host;
    ASSERT_TRUE(host.start(FAKE_MODULE_VSTPLUGINMAIN)) << host.error();
    // Opposite signs in the two channels would reveal swapped buffers; small whole numbers stay
    // exact when doubled.
    std::vector<float> inL{1, 2, 3}, inR{-1, -2, -3}, outL(3), outR(3);
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    host.process(in, out, 3);
    EXPECT_EQ(outL, (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(outR, (std::vector<float>{-2, -4, -6}));
}

TEST(PluginHostTest, SampleRateReachesThePlugIn)
{
    PluginHost host;
    ASSERT_TRUE(host.start(FAKE_MODULE_VSTPLUGINMAIN)) << host.error();
    // The fake answers 1 only for 48 kHz in opt.
    EXPECT_EQ(host.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f), 1);
    host.setSampleRate(48000.0f);
    // The other rate must get 0, which shows that opt really arrives and that the 1 above is no
    // fixed answer.
    EXPECT_EQ(host.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f), 0);
}

TEST(PluginHostTest, SpeakerArrangementsCarryStandardPositions)
{
    const float pi = standardLib::kPiF;
    auto stereo = hostlib::stereoSpeakers();
    ASSERT_EQ(stereo.size(), 2u);
    EXPECT_NEAR(stereo[0].azimuth, 3 * pi / 4, 1e-6);
    EXPECT_NEAR(stereo[1].azimuth, pi / 4, 1e-6);

    auto surround = hostlib::surround51Speakers();
    ASSERT_EQ(surround.size(), 6u);
    // Each row is azimuth, elevation, radius, in channel order. Near 11.57, the fourth azimuth,
    // neighbouring floats lie about 0.00000095 apart, so the tolerance allows one step at most.
    const float expected[6][3] = {{3 * pi / 4, 0, 1},      {pi / 4, 0, 1},      {pi / 2, 0, 1},
                                  {10 + pi / 2, 10, 0.1f}, {-3 * pi / 4, 0, 1}, {-pi / 4, 0, 1}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(surround[i].azimuth, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(surround[i].elevation, expected[i][1], 1e-6) << i;
        EXPECT_NEAR(surround[i].radius, expected[i][2], 1e-6) << i;
    }

    PluginHost host;
    ASSERT_TRUE(host.start(FAKE_MODULE_VSTPLUGINMAIN)) << host.error();
    EXPECT_EQ(host.setSpeakerArrangement(stereo), 1);
    // The fake keeps the channel count and the first azimuth of the last arrangement and returns
    // them through these two opcodes. 3 pi / 4 is about 2.356, so the second answer is 2356; both
    // sides cut the same float product.
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 2);
    EXPECT_EQ(host.dispatch(effVendorSpecific), static_cast<intptr_t>(stereo[0].azimuth * 1000.0f));
    // More speakers than the eight declared inline.
    std::vector<hostlib::Speaker> many(12, hostlib::Speaker{0.5f});
    // Twelve speakers need a larger block than the plain struct, so the host has to size it by the
    // count.
    EXPECT_EQ(host.setSpeakerArrangement(many), 1);
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 12);
}

} // namespace
