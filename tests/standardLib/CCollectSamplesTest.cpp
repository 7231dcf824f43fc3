/*
 * Feeds sample streams through a collector that gathers calls of arbitrary length into blocks of
 * 1024 and returns each processed block one block later. The test collector doubles its input and
 * adds a block number, while expectedAt works out the same stream on its own, so a lost, repeated
 * or shifted sample shows as a mismatch. run cuts one stream into calls of chosen sizes for the
 * parameterised suite, with separate buffers and in place. The remaining tests call the collector
 * directly and look at block count, fill level, null output, reset and the frame and offset entry
 * points.
 */
#include "standardLib/CCollectSamples.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int B = 1024;
constexpr int kChannels = 2;

// Block c of the result is 2 x input + the number of the block, so a wrong block
// order or a block processed twice shows in the output.
class CTestCollector : public standardLib::CCollectSamples<float>
{
  public:
    CTestCollector()
        : CCollectSamples<float>(kChannels, B, kChannels)
    {
    }
    void processBlock(float** in, float** out) override
    {
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < B; ++i)
                out[c][i] = 2.0f * in[c][i] + static_cast<float>(m_nBlocks);
        // Counted after the loops, so the first block adds 0 and the second adds 1; expectedAt
        // relies on this with s / B.
        ++m_nBlocks;
    }
    int m_nBlocks = 0;
};

// Starting at 1 keeps sample 0 apart from silence, and the second channel's other sign and scale
// make swapped channels show. The values are exact in float, so the tests can compare with
// ASSERT_EQ.
float inputAt(int c, int t)
{
    return static_cast<float>(t + 1) * (c == 0 ? 1.0f : -0.5f);
}

// What the stream position t must hold: the processed input of t - B.
float expectedAt(int c, int t)
{
    if (t < B)
        return 0.0f;
    // For c = 0 and t = 2050, s is 1026, the input there is 1027 and the block number is 1, which
    // gives 2 x 1027 + 1 = 2055.
    const int s = t - B;
    return 2.0f * inputAt(c, s) + static_cast<float>(s / B);
}

// Runs total samples through in calls of the given sizes (cycled), in place or not.
std::vector<std::vector<float>> run(CTestCollector& collector, const std::vector<int>& sizes, int total,
                                    bool inPlace)
{
    std::vector<std::vector<float>> result(kChannels, std::vector<float>(total));
    int t = 0;
    for (std::size_t call = 0; t < total; ++call)
    {
        // A size of 0 is allowed and leaves t where it is, but at least one size in the list must
        // be positive or the loop would not end.
        int n = sizes[call % sizes.size()];
        if (n > total - t)
            n = total - t;
        // One sample more than the call needs: it serves as a guard behind the data and keeps the
        // vectors non-empty when n is 0.
        std::vector<std::vector<float>> in(kChannels, std::vector<float>(n + 1));
        std::vector<std::vector<float>> out(kChannels, std::vector<float>(n + 1, -99.0f));
        float* inPtr[kChannels];
        float* outPtr[kChannels];
        for (int c = 0; c < kChannels; ++c)
        {
            for (int i = 0; i < n; ++i)
                in[c][i] = inputAt(c, t + i);
            inPtr[c] = in[c].data();
            // In place, the output overwrites the input buffer, so the collector has to take each
            // input sample before it writes that position.
            outPtr[c] = inPlace ? in[c].data() : out[c].data();
        }
        collector.process(inPtr, outPtr, n);
        for (int c = 0; c < kChannels; ++c)
        {
            for (int i = 0; i < n; ++i)
                result[c][t + i] = outPtr[c][i];
            // nothing written past the n samples of the call
            EXPECT_EQ(outPtr[c][n], inPlace ? 0.0f : -99.0f);
        }
        t += n;
    }
    return result;
}
} // namespace

struct SplitCase
{
    const char* name;
    std::vector<int> sizes;
};

class CollectorSplits : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(CollectorSplits, OutputIsTheProcessedInputOneBlockLater)
{
    // Five full blocks and 77 samples over, so the stream ends inside a block and getFill has a
    // remainder to report.
    const int total = 5 * B + 77;
    for (bool inPlace : {false, true})
    {
        // Built anew for each pass, because block count, fill level and stored samples carry over
        // between calls.
        CTestCollector collector;
        const auto result = run(collector, GetParam().sizes, total, inPlace);
        for (int c = 0; c < kChannels; ++c)
            for (int t = 0; t < total; ++t)
                ASSERT_EQ(result[c][t], expectedAt(c, t))
                    << "channel " << c << " t " << t << " in place " << inPlace;
        EXPECT_EQ(collector.m_nBlocks, total / B);
        EXPECT_EQ(collector.getFill(), total % B);
    }
}

// 2560 spans two and a half blocks in one call. The uneven list reaches a block boundary exactly
// after 1 + 0 + 1023 samples, follows with calls that start mid-block, and mixes in empty calls.
// The lambda turns each name into part of the test name, so names must be unique and plain
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, CollectorSplits,
                         ::testing::Values(SplitCase{"one", {1}}, SplitCase{"hundred", {100}},
                                           SplitCase{"half", {512}}, SplitCase{"block", {1024}},
                                           SplitCase{"twoAndHalf", {2560}},
                                           SplitCase{"uneven", {1, 0, 1023, 7, 3000, 0, 511}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CCollectSamples, HundredSampleCallsCompleteTheFirstBlockOnTheEleventhCall)
{
    CTestCollector collector;
    std::vector<float> in(100), out(100);
    float* inPtr[kChannels] = {in.data(), in.data()};
    float* outPtr[kChannels] = {out.data(), out.data()};
    // Ten calls bring 1000 samples, 24 short of a block. The eleventh supplies those 24 and leaves
    // 100 - 24 = 76 for the next block.
    for (int call = 1; call <= 10; ++call)
    {
        collector.process(inPtr, outPtr, 100);
        EXPECT_EQ(collector.m_nBlocks, 0);
    }
    collector.process(inPtr, outPtr, 100);
    EXPECT_EQ(collector.m_nBlocks, 1);
    EXPECT_EQ(collector.getFill(), 76);
}

TEST(CCollectSamples, TwoAndAHalfBlocksInOneCallRunTwoBlocks)
{
    CTestCollector collector;
    std::vector<float> in(2560, 1.0f), out(2560);
    float* inPtr[kChannels] = {in.data(), in.data()};
    float* outPtr[kChannels] = {out.data(), out.data()};
    collector.process(inPtr, outPtr, 2560);
    EXPECT_EQ(collector.m_nBlocks, 2);
    EXPECT_EQ(collector.getFill(), 512);
    EXPECT_EQ(out[1023], 0.0f);
    // Position 1024 is the start of the first block's result, 2 x 1 + 0; everything before it is
    // the one block of latency.
    EXPECT_EQ(out[1024], 2.0f);
    // the second block's result, 2 x 1 + block number 1
    EXPECT_EQ(out[2048], 3.0f);
    // The call ends halfway through the second result; its other 512 samples are still waiting to
    // be delivered.
    EXPECT_EQ(out[2559], 3.0f);
}

TEST(CCollectSamples, ZeroLengthCallDoesNothing)
{
    CTestCollector collector;
    float sample = 5.0f;
    float* ptr[kChannels] = {&sample, &sample};
    collector.process(ptr, ptr, 0);
    EXPECT_EQ(collector.getFill(), 0);
    EXPECT_EQ(sample, 5.0f);
}

TEST(CCollectSamples, NullOutputStillCollectsAndProcesses)
{
    CTestCollector collector;
    std::vector<float> in(B);
    for (int i = 0; i < B; ++i)
        in[i] = static_cast<float>(i);
    float* inPtr[kChannels] = {in.data(), in.data()};
    // A null output array drops the samples that would have been returned, but the input must
    // still count towards the block.
    collector.process(inPtr, nullptr, B);
    EXPECT_EQ(collector.m_nBlocks, 1);
    // The block processed without an output is delivered by the next call.
    std::vector<float> out(B);
    float* outPtr[kChannels] = {out.data(), out.data()};
    collector.process(inPtr, outPtr, B);
    // The first block has number 0, so the expected value is the doubled input with nothing added.
    for (int i = 0; i < B; ++i)
        ASSERT_EQ(out[i], 2.0f * static_cast<float>(i));
}

TEST(CCollectSamples, ResetStartsOverWithSilence)
{
    CTestCollector collector;
    // Ten samples past a block leave both a finished result waiting and a partly filled input, and
    // reset has to discard the two. Without it the next call would return 2.0 instead of silence.
    std::vector<float> in(B + 10, 1.0f), out(B + 10);
    float* inPtr[kChannels] = {in.data(), in.data()};
    float* outPtr[kChannels] = {out.data(), out.data()};
    collector.process(inPtr, outPtr, B + 10);
    EXPECT_EQ(collector.reset(), 0);
    EXPECT_EQ(collector.getFill(), 0);
    collector.process(inPtr, outPtr, B);
    for (int i = 0; i < B; ++i)
        ASSERT_EQ(out[i], 0.0f);
    EXPECT_EQ(collector.getLatency(), B);
}

TEST(CCollectSamples, FrameAndOffsetEntryPointsFeedTheSameStream)
{
    CTestCollector collector;
    // Frames: one sample per channel, interleaved positions.
    for (int t = 0; t < B; ++t)
    {
        float frameIn[kChannels] = {inputAt(0, t), inputAt(1, t)};
        float frameOut[kChannels] = {-1.0f, -1.0f};
        collector.processFrame(frameIn, frameOut);
        // The first B frames return silence while they fill block 0, so the block call below
        // starts exactly on a block boundary.
        ASSERT_EQ(frameOut[0], 0.0f);
    }
    // Then offsets into larger arrays.
    std::vector<std::vector<float>> in(kChannels, std::vector<float>(B + 8)),
        out(kChannels, std::vector<float>(B + 8));
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < B; ++i)
            in[c][i + 3] = inputAt(c, B + i);
    float* inPtr[kChannels] = {in[0].data(), in[1].data()};
    float* outPtr[kChannels] = {out[0].data(), out[1].data()};
    collector.processAt(inPtr, 3, outPtr, 5, B);
    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < B; ++i)
            ASSERT_EQ(out[c][i + 5], expectedAt(c, B + i));
    // The position just before the output offset must keep its initial zero.
    EXPECT_EQ(out[0][4], 0.0f);
}
