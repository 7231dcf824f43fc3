#include "algo/CLfo.h"
#include "algo/Simd.h"
#include "algo/Sine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct Chunk
{
    Chunk(int channels, int n)
        : rows(channels, std::vector<float>(n))
        , ptr(channels)
    {
        for (int c = 0; c < channels; ++c)
            ptr[c] = rows[c].data();
    }
    std::vector<std::vector<float>> rows;
    std::vector<float*> ptr;
};

// Generates chunks until every channel has left its glide.
void settle(CLfo& lfo, Chunk& chunk, int channels)
{
    for (int i = 0; i < 400; ++i)
    {
        lfo.generate(chunk.ptr.data(), 1024);
        bool any = false;
        for (int c = 0; c < channels; ++c)
            any = any || lfo.isGliding(c);
        if (!any)
            return;
    }
    FAIL() << "the glide never ended";
}
} // namespace

TEST(CLfo, PeriodAndNinetyDegreeOffsetAt44100And0_2Hz)
{
    CLfo lfo(2, 44100.0f);
    // T = 44100 / 0.2 (220500), H = T / 2
    EXPECT_EQ(lfo.getPeriod(), static_cast<int>(44100.0f / 0.2f));
    EXPECT_EQ(lfo.getPeriod(), 220500);
    EXPECT_EQ(lfo.getHalfPeriod(), 110250);
    lfo.setPhase(90, 1);
    EXPECT_EQ(lfo.getPhaseOffset(1), 90 * 612);
    EXPECT_LT(lfo.getPhaseOffset(1), 220500 / 4);
}

TEST(CLfo, ChannelZeroKeepsPhaseZeroButEveryChannelGlides)
{
    CLfo lfo(3, 48000.0f);
    Chunk chunk(3, 1024);
    settle(lfo, chunk, 3);
    lfo.setPhase(90, 0);
    EXPECT_EQ(lfo.getPhaseOffset(0), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(lfo.isGliding(c)) << c;
}

TEST(CLfo, RateChangeGlidesOnlyWithTwoOrMoreChannels)
{
    for (int channels : {1, 2})
    {
        CLfo lfo(channels, 48000.0f);
        Chunk chunk(channels, 1024);
        settle(lfo, chunk, channels);
        lfo.setRate(1.0f);
        EXPECT_EQ(lfo.isGliding(0), channels >= 2) << channels;
    }
}

TEST(CLfo, SineStartsAtItsLowestPointAfterShapeZero)
{
    CLfo lfo(1, 44100.0f);
    lfo.setAmplitude(50.0f);
    Chunk chunk(1, 1024);
    settle(lfo, chunk, 1);
    // Back to position 0 with the glide over: the sine stands at -A.
    lfo.setCounters(0, 0, 0);
    lfo.setShape(0);
    lfo.generate(chunk.ptr.data(), 1024);
    EXPECT_NEAR(chunk.rows[0][0], -50.0f, 1e-3f);
}

TEST(CLfo, TriangleRunsFromMinusOneToAMinusOne)
{
    CLfo lfo(1, 44100.0f);
    lfo.setRate(0.2f);
    lfo.setAmplitude(100.0f);
    lfo.setShape(2);
    Chunk chunk(1, 1024);
    settle(lfo, chunk, 1);
    const int H = lfo.getHalfPeriod();
    lfo.setCounters(0, 0, 0);
    lfo.generate(chunk.ptr.data(), 1);
    EXPECT_EQ(chunk.rows[0][0], -1.0f);
    lfo.setCounters(0, H, 0);
    lfo.generate(chunk.ptr.data(), 1);
    EXPECT_NEAR(chunk.rows[0][0], 99.0f, 1e-3f);
}

TEST(CLfo, AChannelAlreadyOnItsCurveLeavesTheGlideAfterOneSample)
{
    CLfo lfo(1, 48000.0f);
    lfo.setRate(0.0f);
    // Rate 0: the long period, the sine stands at 0, as does the last output.
    EXPECT_EQ(lfo.getPeriod(), CLfo::kLongPeriod);
    Chunk chunk(1, 1024);
    lfo.setPhase(0, 0);
    EXPECT_TRUE(lfo.isGliding(0));
    lfo.generate(chunk.ptr.data(), 1);
    EXPECT_FALSE(lfo.isGliding(0));
}

TEST(CLfo, PeriodsShorterThan360GiveNoOffsets)
{
    CLfo lfo(2, 1000.0f);
    lfo.setRate(5.0f); // T = 200
    lfo.setPhase(90, 1);
    EXPECT_EQ(lfo.getPeriod(), 200);
    EXPECT_EQ(lfo.getPhaseOffset(1), 0);
}

TEST(CLfo, RatesOutsideTheCountableRangeKeepAUsablePeriod)
{
    struct Case
    {
        float rate;
        int period;
    };
    // A tiny rate would overflow the period's int: it takes the long period.
    // A rate above the sample rate would give a zero period and a division by it.
    for (const Case& c :
         {Case{0.0f, CLfo::kLongPeriod}, Case{-3.0f, CLfo::kLongPeriod}, Case{1e-6f, CLfo::kLongPeriod},
          Case{1e-30f, CLfo::kLongPeriod}, Case{NAN, CLfo::kLongPeriod}, Case{48000.0f, 1}, Case{1e9f, 1}})
    {
        CLfo lfo(2, 48000.0f);
        lfo.setAmplitude(20.0f);
        lfo.setShape(2);
        lfo.setRate(c.rate);
        EXPECT_EQ(lfo.getPeriod(), c.period) << c.rate;
        Chunk chunk(2, 1024);
        lfo.generate(chunk.ptr.data(), 1024);
        for (float v : chunk.rows[1])
            ASSERT_TRUE(std::isfinite(v)) << c.rate;
    }
}

TEST(CLfo, CounterRestartsNearAZeroAfterItsLongRun)
{
    // Rate 0: every value is 0, so the first sample past 2^30 - 1 restarts the counter.
    CLfo lfo(1, 48000.0f);
    lfo.setRate(0.0f);
    Chunk chunk(1, 1024);
    settle(lfo, chunk, 1);
    lfo.setCounters(0, 0, CLfo::kLongPeriod - 10);
    lfo.generate(chunk.ptr.data(), 1024);
    // restart at j = 10: the counter becomes 10 and then counts the remaining 1013 samples
    EXPECT_EQ(lfo.getSineCounter(0), 10 + 1013);
    EXPECT_EQ(lfo.getPosition(0), 10);
}

TEST(CLfo, VectorAndScalarGenerationAgreeBitForBit)
{
    // The AVX2 curves against the scalar ones, through the glides that the phase
    // changes start. (The sample-by-sample steps themselves are held to the
    // reference model in ZarvexAlgoTest.)
    for (int shape : {0, 2})
        for (int n : {1, 47, 1024})
        {
            CLfo fast(3, 44100.0f), plain(3, 44100.0f);
            for (CLfo* l : {&fast, &plain})
            {
                l->setRate(0.7f);
                l->setAmplitude(80.0f);
                l->setShape(shape);
                l->setPhase(90, 1);
                l->setPhase(180, 2);
            }
            Chunk a(3, n), b(3, n);
            for (int block = 0; block < 60; ++block)
            {
                fast.generate(a.ptr.data(), n);
                simd::setAvx2Allowed(false);
                plain.generate(b.ptr.data(), n);
                simd::setAvx2Allowed(true);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(0, std::memcmp(a.rows[c].data(), b.rows[c].data(), sizeof(float) * n))
                        << "shape " << shape << " n " << n << " block " << block << " channel " << c;
            }
        }
}

TEST(CLfo, DistinctGenerationNamesTheRowThatHoldsEachChannel)
{
    // Channels 0 and 2 share phase 0, channel 1 has its own: generateDistinct
    // computes only channels 0 and 1 and sends channel 2 to channel 0's values (in
    // its row or, for the sine, in the history); the values and the state it leaves
    // are those of generate.
    for (int shape : {0, 2})
    {
        CLfo all(3, 48000.0f), distinct(3, 48000.0f);
        for (CLfo* l : {&all, &distinct})
        {
            l->setRate(1.3f);
            l->setAmplitude(60.0f);
            l->setShape(shape);
            l->setPhase(90, 1);
        }
        Chunk a(3, 1024), b(3, 1024);
        std::fill(b.rows[2].begin(), b.rows[2].end(), 12345.0f);
        const float* values[3] = {nullptr, nullptr, nullptr};
        for (int block = 0; block < 30; ++block)
        {
            all.generate(a.ptr.data(), 1024);
            distinct.generateDistinct(b.ptr.data(), 1024, values);
            ASSERT_NE(values[1], values[0]);
            ASSERT_EQ(values[2], values[0]);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(0, std::memcmp(a.rows[c].data(), values[c], sizeof(float) * 1024))
                    << "shape " << shape << " block " << block << " channel " << c;
            // The shared row is not written.
            ASSERT_EQ(b.rows[2][0], 12345.0f);
            for (int c = 0; c < 3; ++c)
            {
                ASSERT_EQ(all.getPosition(c), distinct.getPosition(c));
                ASSERT_EQ(all.getSineCounter(c), distinct.getSineCounter(c));
                ASSERT_EQ(all.isGliding(c), distinct.isGliding(c));
            }
        }
    }
}

// A sine curve behind channel 0's, once it is in channel 0's history and the
// channel has left its glide, is handed out where it lies in the history, its row
// left unwritten; the values are those of generate, whatever the counters. A
// channel ahead of channel 0 (counters placed by hand) extends the history in the
// same call, which must not overwrite a stretch handed out before it.
TEST(CLfo, CurvesInTheHistoryAreHandedOutWhereTheyLie)
{
    struct Case
    {
        const char* name;
        float rate;
        int degrees; // channel 1's phase
        int aheadBy; // samples channel 2's counter is placed ahead of channel 0's
        int blocks;
        bool rowOneUnwritten;
    };
    // At 0.0312 Hz, 61 degrees put channel 1 260653 samples behind: its stretch lies
    // at the far end of the history, where channel 2's extension by 512 lands.
    const Case cases[] = {
        {"a channel behind, read in place", 0.7f, 30, 0, 60, true},
        {"a channel ahead, within the history", 0.7f, 30, 20000, 60, true},
        {"a channel ahead, extending over the stretch behind", 0.0312f, 61, 512, 300, false},
    };
    for (const Case& test : cases)
    {
        CLfo all(3, 48000.0f), distinct(3, 48000.0f);
        for (CLfo* l : {&all, &distinct})
        {
            l->setRate(test.rate);
            l->setAmplitude(40.0f);
            l->setShape(0);
            l->setPhase(test.degrees, 1);
            l->setPhase(0, 2);
            l->setCounters(2, l->getPosition(2), l->getSineCounter(0) + test.aheadBy);
        }
        if (test.blocks > 256)
        {
            const int lag = all.getPhaseOffset(1);
            ASSERT_GT(lag, (1 << 18) - 1024 - test.aheadBy) << test.name;
            ASSERT_LE(lag, (1 << 18) - 1024) << test.name;
        }
        Chunk a(3, 1024), b(3, 1024);
        const float* values[3] = {nullptr, nullptr, nullptr};
        bool viewed = false;
        for (int block = 0; block < test.blocks; ++block)
        {
            std::fill(b.rows[1].begin(), b.rows[1].end(), 12345.0f);
            all.generate(a.ptr.data(), 1024);
            distinct.generateDistinct(b.ptr.data(), 1024, values);
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(0, std::memcmp(a.rows[c].data(), values[c], sizeof(float) * 1024))
                    << test.name << ": block " << block << " channel " << c;
            const bool inRow = values[1] == b.ptr[1];
            ASSERT_EQ(inRow, b.rows[1][0] != 12345.0f) << test.name << ": block " << block;
            viewed = viewed || !inRow;
        }
        EXPECT_EQ(viewed, test.rowOneUnwritten) << test.name;
    }
}

TEST(CLfo, ChannelsBehindTheFirstReadItsCurveBitForBit)
{
    // 5.1 phases: the channels behind channel 0 find their sine values in its
    // history once it reaches them, and right after a rate or amplitude change
    // compute them again. Every value must be the sine of its own counter, glided
    // from the channel's last value, whatever the chunk sizes.
    const int degrees[6] = {0, 90, 45, 0, 180, 135};
    CLfo lfo(6, 48000.0f);
    lfo.setRate(1.3f);
    lfo.setAmplitude(50.0f);
    lfo.setShape(0);
    for (int c = 1; c < 6; ++c)
        lfo.setPhase(degrees[c], c);
    const int sizes[] = {1024, 333, 1, 1024, 17};
    Chunk chunk(6, 1024);
    std::vector<float> last(6, 0.0f);
    for (int block = 0; block < 90; ++block)
    {
        if (block == 30)
            lfo.setRate(2.9f);
        if (block == 60)
            lfo.setAmplitude(31.0f);
        const int n = sizes[block % 5];
        const float omega = (6.2831855f / 48000.0f) * lfo.getRate();
        std::vector<int> counter(6);
        std::vector<bool> gliding(6);
        for (int c = 0; c < 6; ++c)
        {
            counter[c] = lfo.getSineCounter(c);
            gliding[c] = lfo.isGliding(c);
        }
        lfo.generate(chunk.ptr.data(), n);
        for (int c = 0; c < 6; ++c)
            for (int j = 0; j < n; ++j)
            {
                const int k = counter[c] + j - lfo.getPhaseOffset(c);
                float want = sine::sine(static_cast<float>(k) * omega) * lfo.getAmplitude();
                if (gliding[c])
                {
                    const float v = want;
                    want = 0.99992f * last[c] + 8e-5f * v;
                    gliding[c] = !(std::fabs(v - want) < 0.08f);
                }
                ASSERT_EQ(0, std::memcmp(&want, &chunk.rows[c][j], sizeof want))
                    << "block " << block << " channel " << c << " sample " << j;
                last[c] = want;
            }
    }
}

TEST(CLfo, ValueBoundHoldsEveryValueOfTheChunkOrIsInfinite)
{
    // The core skips its test of the values' magnitude where this bound says they
    // lie inside the delay: it must hold for every value, and stay infinite while
    // a glide may carry a value from an earlier, larger amplitude.
    CLfo lfo(3, 48000.0f);
    Chunk chunk(3, 1024);
    lfo.setAmplitude(300.0f);
    lfo.setRate(3.7f);
    lfo.setPhase(90, 1);
    settle(lfo, chunk, 3);
    struct Step
    {
        float amplitude;
        int shape;
    };
    for (const Step& step :
         {Step{300.0f, 0}, Step{40.0f, 0}, Step{40.0f, 2}, Step{-25.0f, 0}, Step{-25.0f, 2}})
    {
        lfo.setAmplitude(step.amplitude);
        lfo.setShape(step.shape);
        bool bounded = false;
        for (int i = 0; i < 300; ++i)
        {
            lfo.generate(chunk.ptr.data(), 1024);
            for (int c = 0; c < 3; ++c)
            {
                const float bound = lfo.valueBound(c);
                for (float v : chunk.rows[c])
                {
                    ASSERT_LE(std::fabs(v), bound) << "amplitude " << step.amplitude << " c " << c;
                }
                if (std::isfinite(bound))
                {
                    EXPECT_FALSE(lfo.isGliding(c));
                    // The sine within A, the triangle (-1 to A - 1) within A + 1.
                    EXPECT_LT(bound, (std::fabs(step.amplitude) + (step.shape == 2 ? 1.0f : 0.0f)) * 1.0001f);
                    bounded = true;
                }
            }
        }
        // Once the glides are over, the bound is known.
        EXPECT_TRUE(bounded) << step.amplitude;
    }
}

TEST(CLfo, ValueBoundHoldsWhenARateChangeLeavesTheTrianglePastItsPeriod)
{
    // With one channel a rate change does not glide; a shorter period leaves the
    // triangle's position beyond it for a few samples, off its curve.
    CLfo lfo(1, 48000.0f);
    Chunk chunk(1, 1024);
    lfo.setAmplitude(20.0f);
    lfo.setShape(2);
    lfo.setRate(0.2f);
    for (int i = 0; i < 100; ++i)
        lfo.generate(chunk.ptr.data(), 1024);
    lfo.setRate(9.0f);
    bool bounded = false;
    for (int i = 0; i < 20; ++i)
    {
        lfo.generate(chunk.ptr.data(), 1024);
        for (float v : chunk.rows[0])
        {
            ASSERT_LE(std::fabs(v), lfo.valueBound(0)) << "chunk " << i;
        }
        bounded = bounded || std::isfinite(lfo.valueBound(0));
    }
    EXPECT_TRUE(bounded);
}
