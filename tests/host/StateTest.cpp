/*
 * Checks how the plug-in starts up, switches between its ten programs, and saves and restores them
 * as chunks. State is read back in two forms: normalised values through getParameter and the texts
 * that displays() collects. The chunk tests save first, then edit or switch programs, then load
 * the bytes and compare.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HostSupport.h"

using host_support::PluginTest;

namespace
{

// Indexed by program number, so the order must follow the bank's slots and the rows of the factory
// table below.
const char* const kNames[10] = {
    "classic flanger", "slow flanger", "weeper",      "fast flanger", "up and down",
    "swirl",           "rotor spread", "black stomp", "blur",         "windmill"};

std::vector<std::string> displays(hostlib::PluginHost& host)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 6; ++i)
        texts.push_back(host.parameterDisplay(i));
    return texts;
}

TEST_F(PluginTest, StartsOnClassicFlanger)
{
    EXPECT_EQ(host.program(), 0);
    EXPECT_EQ(host.programName(), "classic flanger");
    // The texts are in physical units: Rate 0.015 of a 10 Hz top shows 0.15, and Delay 0.15075378
    // is 30/199, thirty 0.1 ms steps above 0.1, which shows 3.10.
    EXPECT_EQ(displays(host), (std::vector<std::string>{"Sin", "0.15", "70.00", "68.00", "79.50", "3.10"}));
    // The factory's normalised values, as far as each entry's step keeps them.
    const float factory[6] = {0.0f, 0.015f, 0.7f, 0.68f, 0.795f, 0.15075378f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(host.getParameter(i), factory[i], 1e-7f) << "parameter " << i;
    const char* names[6] = {"Shape", "Rate", "Depth", "Wet", "Feedback", "Delay"};
    const char* labels[6] = {"", "Hz", "%", "%", "%", "ms"};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(host.parameterName(i), names[i]);
        EXPECT_EQ(host.parameterLabel(i), labels[i]);
    }
}

// Each program's values read back as the factory's normalised values, within the
// rounding of one float step; LfoShape 0.5 lands on the triangle (1).
TEST_F(PluginTest, EveryProgramReadsBackItsFactoryValues)
{
    const float factory[10][6] = {
        {0.0f, 0.015f, 0.7f, 0.68f, 0.795f, 0.15075378f},
        {0.0f, 0.009f, 1.0f, 0.68f, 0.93f, 0.08040202f},
        {0.5f, 0.025f, 1.0f, 0.68f, 0.06f, 1.0f},
        {1.0f, 0.333f, 0.68f, 0.66999996f, 0.805f, 0.04522613f},
        {0.5f, 0.047000002f, 0.7f, 1.0f, 1.0f, 0.06532663f},
        {1.0f, 0.51f, 0.7f, 0.51f, 1.0f, 1.0f},
        {0.0f, 0.03f, 0.91999996f, 0.74f, 0.0f, 0.0f},
        {0.0f, 0.03f, 0.7f, 0.59f, 0.97999996f, 1.0f},
        {1.0f, 0.289f, 1.0f, 0.72999996f, 1.0f, 0.09547739f},
        {0.0f, 0.03f, 1.0f, 0.56f, 0.875f, 0.4874372f},
    };
    for (int p = 0; p < 10; ++p)
    {
        host.setProgram(p);
        for (int i = 0; i < 6; ++i)
        {
            float expected = i == 0 && factory[p][i] == 0.5f ? 1.0f : factory[p][i];
            EXPECT_NEAR(host.getParameter(i), expected, 1e-7f) << kNames[p] << " parameter " << i;
        }
    }
}

TEST_F(PluginTest, BankChunkHoldsTheTenPrograms)
{
    std::vector<unsigned char> bank = host.getChunk(false);
    ASSERT_EQ(bank.size(), 880u);
    // A program takes 88 bytes: six 4-byte values, then its name at offset 24. For k = 8 the name
    // starts at 24 + 704 = 728.
    for (size_t k = 0; k < 10; ++k)
        EXPECT_STREQ(reinterpret_cast<const char*>(&bank[24 + 88 * k]), kNames[k]);
    std::vector<unsigned char> program = host.getChunk(true);
    ASSERT_EQ(program.size(), 88u);
    // Program 0 is still current, so its chunk must equal the first 88 bytes of the bank.
    EXPECT_EQ(0, std::memcmp(program.data(), bank.data(), 88));
    // LfoRate 0.015 is 3C75C28F, stored big-endian.
    const unsigned char rate[4] = {0x3C, 0x75, 0xC2, 0x8F};
    EXPECT_EQ(0, std::memcmp(&program[4], rate, 4));
}

TEST_F(PluginTest, BankChunkRestoresEveryProgram)
{
    std::vector<unsigned char> saved = host.getChunk(false);
    std::vector<std::vector<std::string>> before;
    for (int p = 0; p < 10; ++p)
    {
        host.setProgram(p);
        before.push_back(displays(host));
    }
    for (int p = 0; p < 10; ++p)
    {
        host.setProgram(p);
        for (int i = 0; i < 6; ++i)
            host.setParameter(i, 0.5f);
        host.setProgramName("edited");
    }
    // Selected before the load because a bank load must leave the selection where it was.
    host.setProgram(4);
    EXPECT_EQ(host.setChunk(saved.data(), saved.size(), false), 0);
    EXPECT_EQ(host.program(), 4);
    EXPECT_EQ(displays(host), before[4]); // the current program is applied at once
    for (int p = 0; p < 10; ++p)
    {
        host.setProgram(p);
        EXPECT_EQ(host.programName(), kNames[p]);
        EXPECT_EQ(displays(host), before[static_cast<size_t>(p)]) << kNames[p];
    }
}

TEST_F(PluginTest, ProgramChunkRoundTrip)
{
    host.setProgram(8);
    std::vector<unsigned char> blur = host.getChunk(true);
    // The chunk saved from slot 8 goes into slot 1: the load replaces that slot's values and name
    // but does not move the selection.
    host.setProgram(1);
    host.setChunk(blur.data(), blur.size(), true);
    EXPECT_EQ(host.program(), 1);
    EXPECT_EQ(host.programName(), "blur");
    EXPECT_EQ(displays(host), (std::vector<std::string>{"Tri", "2.89", "100.00", "73.00", "100.00", "2.00"}));
}

TEST_F(PluginTest, SwitchingProgramsKeepsAnEditedValue)
{
    host.setProgram(2);
    host.setParameter(3, 0.25f);
    host.setProgram(5);
    // Program 5 holds 0.51 for this parameter, so 51.00 proves that the switch took effect before
    // the edited value is looked up again.
    EXPECT_EQ(host.parameterDisplay(3), "51.00");
    host.setProgram(2);
    EXPECT_EQ(host.parameterDisplay(3), "25.00");
}

TEST_F(PluginTest, String2ParameterTakesPhysicalValues)
{
    // Text is read in display units, with a comma accepted as the decimal mark. Below, 99 is held
    // to the 10 Hz maximum, and text that is no number returns false and leaves the value alone.
    EXPECT_TRUE(host.string2parameter(5, "12,5"));
    EXPECT_EQ(host.parameterDisplay(5), "12.50");
    EXPECT_TRUE(host.string2parameter(1, "99"));
    EXPECT_EQ(host.parameterDisplay(1), "10.00");
    EXPECT_FALSE(host.string2parameter(1, "fast"));
    EXPECT_EQ(host.parameterDisplay(1), "10.00");
}

} // namespace
