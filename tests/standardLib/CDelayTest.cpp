/*
 * Checks a multichannel delay line and a bypass built on it by feeding them known ramps and
 * comparing the output sample by sample. A helper cuts a long input into calls of a chosen size,
 * so the parameterised cases can show that the split does not change the result. Shorter tests pin
 * down clearing, limits on the delay, single frames and lengths that get no ring. The last test
 * drives the bypass and a simpler reference with the same random calls; both keep state between
 * calls, so each operation has to reach both in the same order.
 */
#include "standardLib/CDelay.h"
#include "standardLib/CBypass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using standardLib::CBypass;
using standardLib::CDelay;

namespace
{
constexpr int kChannels = 2;

// Input samples start at 1, so they can't be mistaken for the silence a delay line puts out first,
// and channel 1 lies 0.25 above channel 0, so swapped channels show. The values are compared
// exactly: a float holds quarters without rounding up to 4194304, and the longest run here stays
// below 400 * 8999 = 3599600 samples.
float inputAt(int c, int t)
{
    return static_cast<float>(t + 1) + 0.25f * static_cast<float>(c);
}

// Runs total samples through the delay in calls of size n; returns the output stream.
std::vector<std::vector<float>> stream(CDelay<float>& delay, int n, int total, bool inPlace)
{
    // The delay keeps its state from call to call and is not reset here, so a caller wanting the
    // stream to start from silence passes a fresh one.
    std::vector<std::vector<float>> result(kChannels, std::vector<float>(total));
    for (int t = 0; t < total; t += n)
    {
        // The last call takes what is left over: with n = 512 and total = 6000, eleven calls cover
        // 5632 samples and the twelfth has 368.
        const int k = n < total - t ? n : total - t;
        std::vector<std::vector<float>> in(kChannels, std::vector<float>(k)),
            out(kChannels, std::vector<float>(k));
        float* inPtr[kChannels];
        float* outPtr[kChannels];
        for (int c = 0; c < kChannels; ++c)
        {
            for (int i = 0; i < k; ++i)
                in[c][i] = inputAt(c, t + i);
            inPtr[c] = in[c].data();
            // In place, input and output are the same memory, so a line that wrote an output
            // sample before storing the input there would corrupt the stream.
            outPtr[c] = inPlace ? in[c].data() : out[c].data();
        }
        delay.process(inPtr, outPtr, k);
        for (int c = 0; c < kChannels; ++c)
            for (int i = 0; i < k; ++i)
                result[c][t + i] = outPtr[c][i];
    }
    return result;
}
} // namespace

// One pairing of a delay in samples with the number of samples passed per call.
struct DelayCase
{
    int delay;
    int callSize;
};

class DelayStreams : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(DelayStreams, OutputIsTheInputDelayed)
{
    const auto [d, n] = GetParam();
    for (bool inPlace : {false, true})
    {
        // Each mode gets its own line, as samples left from the first run would otherwise come out
        // at the start of the second.
        CDelay<float> delay(kChannels, 2048);
        delay.setDelay(d);
        EXPECT_EQ(delay.getLatency(), d);
        const int total = 6000;
        const auto out = stream(delay, n, total, inPlace);
        // The first d samples are silence, then the input follows d late: with d = 7, out[0][7] is
        // inputAt(0, 0) = 1.
        for (int c = 0; c < kChannels; ++c)
            for (int t = 0; t < total; ++t)
                ASSERT_EQ(out[c][t], t < d ? 0.0f : inputAt(c, t - d))
                    << "t " << t << " in place " << inPlace;
    }
}

// The pairs cover calls shorter and longer than the delay, single samples, no delay at all, a
// delay equal to the maximum of 2048, and sizes such as 700 and 3 that don't divide the delay.
INSTANTIATE_TEST_SUITE_P(Splits, DelayStreams,
                         ::testing::Values(DelayCase{1024, 512}, DelayCase{1024, 1500}, DelayCase{1024, 1},
                                           DelayCase{1024, 4096}, DelayCase{0, 333}, DelayCase{2048, 700},
                                           DelayCase{7, 3}));

// Two calls of 512 fill the delay of 1024, so the sample 1.0 stored first by call 0 appears at the
// head of call 2.
TEST(CDelay, FirstInputOfHalfBlockCallsComesOutAtTheThirdCall)
{
    CDelay<float> delay(1, 1024);
    delay.setDelay(1024);
    std::vector<float> buf(512);
    float* ptr[1] = {buf.data()};
    for (int call = 0; call < 3; ++call)
    {
        for (int i = 0; i < 512; ++i)
            buf[i] = static_cast<float>(call * 512 + i + 1);
        delay.process(ptr, ptr, 512);
        if (call < 2)
        {
            for (float v : buf)
                ASSERT_EQ(v, 0.0f);
        }
    }
    EXPECT_EQ(buf[0], 1.0f);
}

// The call is longer than the delay, so its tail comes from its own head: out[1024] is in[0] = 1
// and out[1499] is in[475] = 476.
TEST(CDelay, LongCallShiftsItsOwnSamples)
{
    CDelay<float> delay(1, 1024);
    delay.setDelay(1024);
    std::vector<float> in(1500), out(1500, -1.0f);
    for (int i = 0; i < 1500; ++i)
        in[i] = static_cast<float>(i + 1);
    float* inPtr[1] = {in.data()};
    float* outPtr[1] = {out.data()};
    delay.process(inPtr, outPtr, 1500);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[i], 0.0f);
    for (int i = 1024; i < 1500; ++i)
        ASSERT_EQ(out[i], in[i - 1024]);
}

TEST(CDelay, SetDelayClearsStoredSamples)
{
    CDelay<float> delay(1, 64);
    std::vector<float> buf(64, 3.0f);
    float* ptr[1] = {buf.data()};
    delay.process(ptr, ptr, 64);
    // Setting a delay after samples have gone in must drop them; otherwise the 3.0 values could
    // come out in the next call.
    delay.setDelay(64);
    std::fill(buf.begin(), buf.end(), 1.0f);
    delay.process(ptr, ptr, 64);
    for (float v : buf)
        ASSERT_EQ(v, 0.0f);
}

TEST(CDelay, ResetSilencesTheRing)
{
    CDelay<float> delay(1, 16);
    delay.setDelay(16);
    std::vector<float> buf(16, 2.0f);
    float* ptr[1] = {buf.data()};
    delay.process(ptr, ptr, 16);
    // Reset drops the 2.0 samples but keeps the delay of 16: the next call gives silence, and the
    // one after it returns the 5.0 samples.
    EXPECT_EQ(delay.reset(), 0);
    std::fill(buf.begin(), buf.end(), 5.0f);
    delay.process(ptr, ptr, 16);
    for (float v : buf)
        ASSERT_EQ(v, 0.0f);
    delay.process(ptr, ptr, 16);
    EXPECT_EQ(buf[0], 5.0f);
}

TEST(CDelay, FrameWithZeroDelayReturnsTheFrame)
{
    CDelay<float> delay(3, 8);
    // With no delay, the frame just stored is the one to be read, so writing has to come before
    // reading.
    delay.setDelay(0);
    float frame[3] = {0.5f, -1.0f, 2.0f};
    float out[3] = {};
    delay.processFrame(frame, out);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 2.0f);
}

TEST(CDelay, FramesAreDelayedLikeBlocks)
{
    CDelay<float> delay(2, 8);
    delay.setDelay(5);
    // Forty frames are far more than the maximum delay of 8, so the ring's indices have to wrap
    // several times.
    for (int t = 0; t < 40; ++t)
    {
        float frame[2] = {inputAt(0, t), inputAt(1, t)};
        float out[2] = {};
        delay.processFrame(frame, out);
        ASSERT_EQ(out[1], t < 5 ? 0.0f : inputAt(1, t - 5)) << t;
    }
}

TEST(CDelay, DelayBeyondTheMaximumIsHeldToIt)
{
    // A longer delay would index outside the ring; it is held to the maximum.
    CDelay<float> delay(1, 100);
    delay.setDelay(1024);
    EXPECT_EQ(delay.getLatency(), 100);
    delay.setDelay(-5);
    EXPECT_EQ(delay.getLatency(), 0);
    // A maximum of 0 is valid: the request for 1024 is held to 0 and the sample passes through
    // unchanged.
    CDelay<float> empty(1, 0);
    empty.setDelay(1024);
    float v = 1.0f;
    float* ptr[1] = {&v};
    empty.process(ptr, ptr, 1);
    EXPECT_EQ(v, 1.0f);
}

// A ring longer than an int can count (maxDelay from a rate of 1e9 Hz and up) is
// not allocated: the line reports it, holds a delay of 0 and never indexes a ring.
TEST(CDelay, RingTooLongForAnIntIsNotAllocated)
{
    // The first value is the smallest one refused, the last the largest a 32-bit int holds.
    for (int maxDelay : {CDelay<float>::kLongestDelay + 1, 1500000000, 2147483647})
    {
        CDelay<float> delay(kChannels, maxDelay);
        EXPECT_FALSE(delay.isAllocated()) << maxDelay;
        EXPECT_FALSE(CBypass<float>(kChannels, maxDelay).isAllocated()) << maxDelay;
        EXPECT_EQ(delay.getMaxDelay(), 0) << maxDelay;
        delay.setDelay(1024);
        EXPECT_EQ(delay.getLatency(), 0) << maxDelay;
        float frame[kChannels] = {0.5f, -0.5f};
        delay.processFrameInPlace(frame);
        EXPECT_EQ(frame[0], 0.5f);
        // Without a ring, the blocks must still pass through undelayed, including the short last
        // call of 8 samples (200 = 3 * 64 + 8).
        std::vector<std::vector<float>> result = stream(delay, 64, 200, false);
        EXPECT_EQ(result[1][199], inputAt(1, 199)) << maxDelay;
    }
    EXPECT_TRUE(CDelay<float>(1, 1 << 20).isAllocated());
    EXPECT_TRUE(CBypass<float>(1, 1 << 20).isAllocated());
}

TEST(CBypass, OffLeavesTheOutputAlone)
{
    CBypass<float> bypass(1, 1024);
    bypass.setDelay(16);
    // The output starts at 7.0, a value neither the input nor silence would give, so a write while
    // off is noticed.
    std::vector<float> in(256, 1.0f), out(256, 7.0f);
    float* inPtr[1] = {in.data()};
    float* outPtr[1] = {out.data()};
    bypass.process(inPtr, outPtr, 256);
    for (float v : out)
        ASSERT_EQ(v, 7.0f);
}

TEST(CBypass, OnWritesTheDelayedInputWithoutRefill)
{
    CBypass<float> bypass(1, 1024);
    bypass.setDelay(100);
    std::vector<float> in(256), out(256, 7.0f);
    float* inPtr[1] = {in.data()};
    float* outPtr[1] = {out.data()};
    // The delay line runs while off, so switching on delivers at once.
    for (int i = 0; i < 256; ++i)
        in[i] = static_cast<float>(i + 1);
    bypass.process(inPtr, outPtr, 256);
    bypass.setBypassed(true);
    for (int i = 0; i < 256; ++i)
        in[i] = static_cast<float>(256 + i + 1);
    bypass.process(inPtr, outPtr, 256);
    // The first 100 outputs come from the call made while off: out[0] is 157, stored then as
    // in[156]. From out[100] = 257 on, they come from the current call.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(out[i], static_cast<float>(256 + i + 1 - 100));
    EXPECT_TRUE(bypass.isBypassed());
}

namespace
{
// The bypass as the line alone does it: every sample written to the long ring at once.
class EagerBypass : public CDelay<float>
{
  public:
    using CDelay<float>::CDelay;
    bool bypassed = false;

    void process(float** in, float** out, int n) override
    {
        if (bypassed)
        {
            CDelay<float>::process(in, out, n);
            return;
        }
        if (n <= 0)
            return;
        // Only the last m samples can still matter, as older ones would already have left the
        // line. With n = 600 and a delay of 100, in[500] to in[599] are written and the read index
        // moves on by 100. The output is not touched.
        const int m = n < m_nDelay ? n : m_nDelay;
        write(in, n - m, m);
        m_nReadIndex = (m_nReadIndex + m) % m_nRingLength;
    }
};
} // namespace

// The samples kept aside while off reach the ring whatever reads it next: a
// switch on, a frame, a direct read or write; a new delay or a reset drops them.
// Checked against the line that writes every sample at once, over long runs of
// random calls, with and without the owner's ring of the input, delays it holds
// and delays too long for it.
TEST(CBypass, BehavesAsTheLineWritingEverySampleAtOnce)
{
    constexpr int kMaxDelay = 3000;
    std::uint32_t seed = 12345;
    // Returns 0 to below - 1, so below must be positive. The fixed seed repeats the same calls on
    // each run, which makes a reported step reproducible. The low 8 bits are shifted out because
    // they repeat with short periods in a generator modulo 2^32.
    auto random = [&seed](int below)
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
    };
    // Shared: the owner's own ring of the input, written before each call, holds the
    // samples kept aside (delays up to its length; longer ones are kept as without it).
    constexpr int kSharedLength = 1024;
    for (bool shared : {false, true})
        for (int delay : {1, 7, 100, kSharedLength, kSharedLength + 1, 2048, 2049, kMaxDelay})
        {
            CBypass<float> lazy(kChannels, kMaxDelay);
            EagerBypass eager(kChannels, kMaxDelay);
            std::vector<std::vector<float>> ring(kChannels, std::vector<float>(kSharedLength, -3.0f));
            const float* ringRows[kChannels] = {ring[0].data(), ring[1].data()};
            int ringNext = 0;
            if (shared)
                lazy.shareInput(ringRows, kSharedLength, &ringNext);
            lazy.setDelay(delay);
            eager.setDelay(delay);
            int t = 0;
            std::vector<std::vector<float>> in(kChannels, std::vector<float>(4 * kMaxDelay));
            std::vector<std::vector<float>> outLazy = in, outEager = in;
            for (int step = 0; step < 400; ++step)
            {
                const int what = random(20);
                // One step in twenty flips the switch, on both objects alike.
                if (what == 0)
                {
                    const bool on = !lazy.isBypassed();
                    lazy.setBypassed(on);
                    eager.bypassed = on;
                }
                else if (what == 1)
                {
                    float frame[kChannels] = {inputAt(0, t), inputAt(1, t)};
                    float frameEager[kChannels] = {frame[0], frame[1]};
                    // The frame does not go into the shared ring and ringNext stays put, so the
                    // bypass has to take this sample from the frame itself.
                    lazy.processFrameInPlace(frame);
                    eager.processFrameInPlace(frameEager);
                    ++t;
                    ASSERT_EQ(frame[0], frameEager[0]) << delay << " shared " << shared << " step " << step;
                    ASSERT_EQ(frame[1], frameEager[1]) << delay << " shared " << shared << " step " << step;
                }
                else if (what == 2 && step % 7 == 0)
                {
                    const int d = random(kMaxDelay + 1);
                    lazy.setDelay(d);
                    eager.setDelay(d);
                }
                else
                {
                    // Mostly short calls, now and then one longer than the delay.
                    const int n = random(8) == 0 ? random(3 * kMaxDelay) : random(600);
                    float* inPtr[kChannels];
                    float* lazyPtr[kChannels];
                    float* eagerPtr[kChannels];
                    for (int c = 0; c < kChannels; ++c)
                    {
                        for (int i = 0; i < n; ++i)
                            in[c][i] = inputAt(c, t + i);
                        // While off, both outputs must keep this -7.0; the inputs are positive, so
                        // a stray write can't match it.
                        std::fill(outLazy[c].begin(), outLazy[c].begin() + n, -7.0f);
                        std::fill(outEager[c].begin(), outEager[c].begin() + n, -7.0f);
                        inPtr[c] = in[c].data();
                        lazyPtr[c] = outLazy[c].data();
                        eagerPtr[c] = outEager[c].data();
                    }
                    // The ring is filled before the bypass runs, with ringNext left at the next
                    // slot to write. A call longer than 1024 overwrites its own start: 1500
                    // samples from slot 0 leave the last 1024 and end at slot 476.
                    for (int i = 0; i < n; ++i)
                    {
                        for (int c = 0; c < kChannels; ++c)
                            ring[c][ringNext] = in[c][i];
                        ringNext = ringNext + 1 == kSharedLength ? 0 : ringNext + 1;
                    }
                    lazy.process(inPtr, lazyPtr, n);
                    eager.process(inPtr, eagerPtr, n);
                    t += n;
                    for (int c = 0; c < kChannels; ++c)
                        for (int i = 0; i < n; ++i)
                            ASSERT_EQ(outLazy[c][i], outEager[c][i])
                                << delay << " shared " << shared << " step " << step << " sample " << i;
                }
                ASSERT_EQ(lazy.getLatency(), eager.getLatency());
            }
            // A direct read of the delay's samples takes what the line holds, the samples kept aside
            // included.
            const int held = lazy.getLatency();
            std::vector<std::vector<float>> readLazy(kChannels, std::vector<float>(kMaxDelay)),
                readEager = readLazy;
            float* lazyPtr[kChannels] = {readLazy[0].data(), readLazy[1].data()};
            float* eagerPtr[kChannels] = {readEager[0].data(), readEager[1].data()};
            lazy.read(lazyPtr, 0, held);
            eager.read(eagerPtr, 0, held);
            EXPECT_EQ(readLazy, readEager) << delay << " shared " << shared;
        }
}
