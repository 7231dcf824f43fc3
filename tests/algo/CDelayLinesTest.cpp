#include "algo/CDelayPhaseBlend.h"
#include "algo/CFracDLinear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

struct RateCase
{
    float rate;
    int ringLength;   // L of the modulated line, 50 ms
    int blendLength;  // M of the blend line, 50 ms
    int glide23;      // 23 ms
    int glide80;      // 80 ms
    int blendSettled; // where the 5 ms blend delay settles
};

class LineLengths : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(LineLengths, RingsAndGlides)
{
    const RateCase& p = GetParam();
    CFracDLinear line(p.rate, 1024, 1, 50.0f, 0.0f);
    CDelayPhaseBlend blend(p.rate, 1, 50.0f);
    line.setGlideTime(23.0f);
    blend.setGlideTime(80.0f);
    EXPECT_EQ(line.getRingLength(), p.ringLength);
    EXPECT_EQ(blend.getRingLength(), p.blendLength);
    EXPECT_EQ(line.getGlideLength(), p.glide23);
    EXPECT_EQ(blend.getGlideLength(), p.glide80);
}

TEST_P(LineLengths, BlendLineSettlesAfterItsGlide)
{
    const RateCase& p = GetParam();
    CDelayPhaseBlend blend(p.rate, 1, 50.0f);
    blend.setGlideTime(80.0f);
    blend.setDelay(5.0f);
    float in = 0.0f, out = 0.0f;
    // Past the glide; then an impulse, and find it again.
    for (int i = 0; i < p.glide80 + 10; ++i)
        blend.tick(&in, &out);
    EXPECT_EQ(blend.getGlideCounter(), 0);
    int found = -1;
    for (int i = 0; i < 1000 && found < 0; ++i)
    {
        in = i == 0 ? 1.0f : 0.0f;
        blend.tick(&in, &out);
        if (out == 1.0f)
            found = i;
    }
    EXPECT_EQ(found, p.blendSettled);
}

INSTANTIATE_TEST_SUITE_P(Rates, LineLengths,
                         ::testing::Values(RateCase{44100.0f, 4410, 2205, 1014, 3528, 219},
                                           RateCase{48000.0f, 4800, 2400, 1104, 3840, 240}));

TEST(CDelayPhaseBlend, StartsWithOneSampleOfDelay)
{
    CDelayPhaseBlend blend(44100.0f, 2, 50.0f);
    float in[2] = {1.0f, -2.0f}, out[2] = {5.0f, 5.0f};
    blend.tick(in, out);
    EXPECT_EQ(out[0], 0.0f);
    in[0] = in[1] = 0.0f;
    blend.tick(in, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -2.0f);
}

TEST(CFracDLinear, OscillatorValuesAreHeldInsideTheBaseDelay)
{
    // D = 100 samples: v = 150 is held at 99 (a delay of 1 sample), v = -150 at -99
    // (a delay of 199 samples). Here D is a hair above 100, so the -150 case also
    // wraps a position just below 0 up to L, which must read frame 0.
    struct Case
    {
        float v;
        int delay;
    };
    for (const Case& c : {Case{150.0f, 1}, Case{-150.0f, 199}, Case{0.0f, 100}, Case{99.0f, 1}})
    {
        CFracDLinear line(50000.0f, 1024, 1, 50.0f, 0.0f);
        line.setGlideTime(0.02f); // one sample
        line.setDelayTime(2.0f);
        EXPECT_NEAR(line.getDelay(), 100.0f, 1e-4f);
        float out = 0.0f;
        const float zero = 0.0f, one = 1.0f;
        line.tick(&zero, &out, 1024); // generates the chunk and ends the glide
        std::fill(line.chunkRow(0), line.chunkRow(0) + 1024, c.v);
        line.tick(&one, &out, 1024);
        int found = out > 0.5f ? 0 : -1;
        for (int t = 1; t < 400 && found < 0; ++t)
        {
            line.tick(&zero, &out, 1024);
            if (out > 0.5f)
                found = t;
        }
        EXPECT_EQ(found, c.delay) << c.v;
        EXPECT_NEAR(out, 1.0f, 1e-4f) << c.v;
    }
}

TEST(CFracDLinear, AChunkWrittenThroughItsRowsHasNoValueBound)
{
    // The vector paths skip the clamp of the values where the oscillator bounds
    // them inside D; values written through chunkRow carry no such bound, until
    // the oscillator writes the next chunk.
    CFracDLinear line(48000.0f, 1024, 2, 50.0f, 0.0f);
    line.setDelayTime(3.0f);
    line.setLfoDepth(0.5f);
    const float D = line.getDelay();
    for (int chunk = 0; chunk < 40 && !(line.runValueBound(0) < D); ++chunk)
    {
        line.beginRun(1024, 1024);
        line.endRun(1024);
    }
    ASSERT_LT(line.runValueBound(0), D) << "the oscillator's glide never ended";
    line.beginRun(1024, 1024);
    line.endRun(512);
    std::fill(line.chunkRow(1) + 512, line.chunkRow(1) + 1024, 2.0f * D);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(line.runValueBound(c), INFINITY) << c;
    line.endRun(512);
    line.beginRun(1024, 1024);
    EXPECT_LT(line.runValueBound(1), D);
}

TEST(CFracDLinear, FractionalDelayInterpolates)
{
    // D = 100, v = 49.5: a delay of 50.5 samples splits an impulse in halves.
    CFracDLinear line(50000.0f, 1024, 1, 50.0f, 0.0f);
    line.setGlideTime(0.02f);
    line.setDelayTime(2.0f);
    float out = 0.0f;
    const float zero = 0.0f, one = 1.0f;
    line.tick(&zero, &out, 1024);
    std::fill(line.chunkRow(0), line.chunkRow(0) + 1024, 49.5f);
    line.tick(&one, &out, 1024);
    std::vector<float> response;
    for (int t = 1; t < 60; ++t)
    {
        line.tick(&zero, &out, 1024);
        response.push_back(out);
    }
    EXPECT_NEAR(response[49], 0.5f, 1e-3f); // t = 50
    EXPECT_NEAR(response[50], 0.5f, 1e-3f); // t = 51
    EXPECT_NEAR(response[48], 0.0f, 1e-6f);
}

TEST(CFracDLinear, DelayChangeGlidesOverTheGlideLength)
{
    // 2 ms to 4 ms at 44100 Hz: 1014 samples, then 176.4 samples behind the write position.
    CFracDLinear line(44100.0f, 1024, 1, 50.0f, 0.0f);
    line.setGlideTime(23.0f);
    line.setDelayTime(2.0f);
    float out = 0.0f;
    const float zero = 0.0f;
    for (int t = 0; t < 2 * 1014 + 5; ++t)
        line.tick(&zero, &out, 1024);
    line.setDelayTime(4.0f);
    EXPECT_EQ(line.getGlideCounter(), 1014);
    for (int t = 0; t < 1013; ++t)
        line.tick(&zero, &out, 1024);
    EXPECT_EQ(line.getGlideCounter(), 1);
    line.tick(&zero, &out, 1024);
    EXPECT_EQ(line.getGlideCounter(), 0);
    // After the next tick's advance the read position trails the write by exactly D.
    float behind = static_cast<float>(line.getWriteIndex()) - (line.getReadPosition() + 1.0f);
    if (behind < 0.0f)
        behind += static_cast<float>(line.getRingLength());
    EXPECT_NEAR(behind, 176.4f, 1e-3f);
}

TEST(CFracDLinear, DelayBeyondTheMaximumIsHeldToIt)
{
    // A delay past the ring would read outside it; the maximum (50 ms) holds.
    CFracDLinear line(48000.0f, 1024, 2, 50.0f, 0.0f);
    line.setGlideTime(23.0f);
    for (float ms : {500.0f, 1e30f, INFINITY})
    {
        line.setDelayTime(ms);
        EXPECT_EQ(line.getDelay(), 48000.0f * 0.001f * 50.0f) << ms;
    }
    line.setDelayTime(NAN);
    EXPECT_EQ(line.getDelay(), 0.0f);
    line.setDelayTime(-3.0f);
    EXPECT_EQ(line.getDelay(), 0.0f);
}

TEST(CFracDLinear, ClearSilencesTheRingOnly)
{
    CFracDLinear line(48000.0f, 1024, 1, 50.0f, 0.0f);
    line.setGlideTime(23.0f);
    line.setDelayTime(1.0f);
    float out = 0.0f;
    const float one = 1.0f, zero = 0.0f;
    for (int t = 0; t < 3000; ++t)
        line.tick(&one, &out, 1024);
    EXPECT_NEAR(out, 1.0f, 1e-5f);
    const float position = line.getReadPosition();
    line.clear();
    EXPECT_EQ(line.getReadPosition(), position);
    line.tick(&zero, &out, 1024);
    EXPECT_EQ(out, 0.0f);
}
