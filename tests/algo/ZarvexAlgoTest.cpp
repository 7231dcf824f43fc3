#include "algo/ZarvexAlgo.h"
#include "algo/Simd.h"
#include "algo/Sine.h"

#include "ReferenceFlanger.h"
#include "standardLib/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int B = 1024;
using standardLib::kPi;

// The oscillator's own sine (held to the correctly rounded sine in SineTest): the
// reference must use the same one to match bit for bit.
float referenceSine(float x)
{
    return sine::sine(x);
}

// Filled by position in the tests, so the order of the fields matters. Rate is in Hz, delay in ms,
// and depth, wet and feedback are in percent; shape is cut to a whole number, with 1 and above
// giving the triangle.
struct Setting
{
    float shape;
    float rate;
    float depth;
    float wet;
    float feedback;
    float delay;
};

// At 48000 Hz this is a delay of 148.8 samples with a swing of about 104 and a feedback gain of
// 0.636.
constexpr Setting kFactoryLike = {0.0f, 0.15f, 70.0f, 68.0f, 79.5f, 3.1f};

// applyReference must make the same calls in the same order. In the model, setShape places the
// sine by the period still in force, so a rate set first would move its start: at 44100 Hz a
// quarter period is 55125 samples for the initial 0.2 Hz, but 73500 for 0.15 Hz.
template <typename Algo> void apply(Algo& a, const Setting& s)
{
    // the order in which the plug-in hands parameters over
    a.setShape(s.shape);
    a.setLfoRate(s.rate);
    a.setLfoDepth(s.depth);
    a.setDelayTime(s.delay);
    a.setFeedback(s.feedback);
    a.setWet(s.wet);
}

void applyReference(reference::Flanger& r, const Setting& s)
{
    r.setShape(s.shape);
    r.setLfoRate(s.rate);
    r.setLfoDepth(s.depth);
    r.setDelayTime(s.delay);
    r.setFeedback(s.feedback);
    r.setWet(s.wet);
}

// A deterministic test signal: a few partials, a burst of noise and some silence.
float signalAt(int c, int t, int sampleRate)
{
    const double time = static_cast<double>(t) / sampleRate;
    // The noise is a hash of t and c, not a running generator, so a sample has the same value
    // whatever block it is asked for in. The unsigned arithmetic wraps by definition.
    std::uint32_t h = static_cast<std::uint32_t>(t) * 2654435761u + static_cast<std::uint32_t>(c) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const double noise = (static_cast<double>(h & 0xFFFF) / 32768.0 - 1.0);
    double v =
        0.4 * std::sin(2.0 * kPi * (110.0 + 55.0 * c) * time) + 0.2 * std::sin(2.0 * kPi * 1234.5 * time);
    if (t % 20000 < 3000)
        v += 0.5 * noise;
    // Samples 44001 to 49999 of each 50000 are zero, so that what the lines still hold is compared
    // without new input over it.
    if (t % 50000 > 44000)
        v = 0.0;
    return static_cast<float>(v);
}

using Stream = std::vector<std::vector<float>>;

// Runs the production algorithm through host blocks of the given sizes (cycled).
// change, when set, is applied before the first host block that starts at or after
// changeAt; changeAt is moved to that block's start.
Stream runAlgo(int channels, int sampleRate, const Setting& s, const int* codes, int total,
               const std::vector<int>& sizes, const Setting* change = nullptr, int* changeAt = nullptr)
{
    int largest = 1;
    for (int n : sizes)
        largest = n > largest ? n : largest;
    auto algo = std::make_unique<ZarvexAlgo>(channels, sampleRate, channels, largest);
    CAlgoBasis& base = *algo;
    EXPECT_EQ(base.getLatency(), B);
    // Positions go in before the settings, as in runReference. Null codes leave the channels at
    // their starting angle.
    if (codes != nullptr)
        algo->setChannelPositions(codes);
    base.prepare();
    apply(*algo, s);
    Stream out(channels, std::vector<float>(total));
    std::vector<std::vector<float>> buf(channels, std::vector<float>(largest));
    std::vector<float*> ptr(channels);
    int t = 0;
    for (std::size_t call = 0; t < total; ++call)
    {
        int n = sizes[call % sizes.size()];
        n = n < total - t ? n : total - t;
        if (change != nullptr && t >= *changeAt)
        {
            // With host blocks of 1000 and 24 and a request at 60000, blocks start at 59392 and
            // 60392, so the change lands at 60392. Clearing the pointer afterwards keeps it to one
            // use.
            apply(*algo, *change);
            *changeAt = t;
            change = nullptr;
        }
        for (int c = 0; c < channels; ++c)
        {
            for (int i = 0; i < n; ++i)
                buf[c][i] = signalAt(c, t + i, sampleRate);
            ptr[c] = buf[c].data();
        }
        base.process(ptr.data(), ptr.data(), n, false);
        for (int c = 0; c < channels; ++c)
            std::memcpy(out[c].data() + t, buf[c].data(), sizeof(float) * n);
        t += n;
    }
    return out;
}

// The reference model of the same stream: core blocks of 1024, output 1024 later.
Stream runReference(int channels, int sampleRate, const Setting& s, const int* codes, int total,
                    const Setting* change = nullptr, int changeAt = -1)
{
    reference::Flanger ref(channels, sampleRate, referenceSine);
    if (codes != nullptr)
        ref.setPositions(codes);
    applyReference(ref, s);
    Stream out(channels, std::vector<float>(total, 0.0f));
    Stream in(channels, std::vector<float>(B)), blockOut(channels, std::vector<float>(B));
    // Only whole core blocks run. With 132300 samples that is 129 blocks; the 204 left over would
    // come out B samples later, past the end. A change at 60392 belongs to the block starting at
    // 59392, because the algorithm runs that block only once it is full, with the new settings
    // already in place.
    for (int blockStart = 0; blockStart + B <= total; blockStart += B)
    {
        // a change takes effect at the core block that holds its first sample
        if (change != nullptr && blockStart == (changeAt / B) * B)
            applyReference(ref, *change);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < B; ++i)
                in[c][i] = signalAt(c, blockStart + i, sampleRate);
        ref.block(in, blockOut);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < B && blockStart + B + i < total; ++i)
                out[c][blockStart + B + i] = blockOut[c][i];
    }
    return out;
}

// FNV-1a over the bit patterns.
std::uint64_t digest(const Stream& s)
{
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& channel : s)
        for (float v : channel)
        {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int k = 0; k < 4; ++k)
            {
                // The bytes are taken lowest first by shifting, so the digest does not depend on
                // the machine's byte order. It does tell 0 from -0.
                h ^= (bits >> (8 * k)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// Compares bit patterns, so 0 and -0 count as different and equal NaN patterns as the same. The
// rows of b must be at least as long as those of a. A failed ASSERT leaves only this function, not
// the test that called it.
void expectIdentical(const Stream& a, const Stream& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t c = 0; c < a.size(); ++c)
        for (std::size_t t = 0; t < a[c].size(); ++t)
        {
            std::uint32_t x, y;
            std::memcpy(&x, &a[c][t], 4);
            std::memcpy(&y, &b[c][t], 4);
            ASSERT_EQ(x, y) << "channel " << c << " sample " << t << ": " << a[c][t] << " vs " << b[c][t];
        }
}
} // namespace

struct ReferenceCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    int channels;
    int sampleRate;
    float shape;
    // False passes no codes, so all channels run in phase.
    bool surround;
    std::vector<int> hostBlocks;
};

class MatchesReference : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P(MatchesReference, BitForBitOverSeconds)
{
    const ReferenceCase& p = GetParam();
    Setting s = kFactoryLike;
    s.shape = p.shape;
    // a delay, rate and depth change mid-stream, to run glides and the smoother
    Setting later = s;
    later.delay = 6.4f;
    later.rate = 0.9f;
    later.depth = 35.0f;
    later.wet = 5.0f;
    const int total = 3 * p.sampleRate;
    const int* codes = p.surround ? kSurroundPositions : nullptr;
    int changeAt = 60000;
    const Stream got = runAlgo(p.channels, p.sampleRate, s, codes, total, p.hostBlocks, &later, &changeAt);
    const Stream ref = runReference(p.channels, p.sampleRate, s, codes, total, &later, changeAt);
    expectIdentical(got, ref);
}

// The sizes place the host's calls differently against the core block: equal to it, an even part
// of it, a pair of 1000 and 24 that adds up to it, and 4096 with 1000, where one call spans
// several core blocks. Shapes 1 and 2 both select the triangle.
INSTANTIATE_TEST_SUITE_P(Settings, MatchesReference,
                         ::testing::Values(ReferenceCase{"stereoSine", 2, 44100, 0.0f, false, {512}},
                                           ReferenceCase{"stereoTriangle", 2, 48000, 1.0f, true, {1000, 24}},
                                           ReferenceCase{"surroundSine", 6, 48000, 0.0f, true, {64}},
                                           ReferenceCase{"surroundTriangle", 6, 44100, 2.0f, true, {1024}},
                                           ReferenceCase{"monoSine", 1, 44100, 0.0f, false, {4096, 1000}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZarvexAlgo, FactoryLikeSettingKeepsItsDigest)
{
    // Regression anchor for the whole path; recompute only for a deliberate change
    // of the defined output (and check it against the reference model first).
    const Stream got = runAlgo(6, 48000, kFactoryLike, kSurroundPositions, 2 * 48000, {512});
    EXPECT_EQ(digest(got), 4742951435675846479ull) << std::hex << digest(got);
}

namespace
{
// Streams an impulse (or any signal) through the algorithm; returns channel 0.
std::vector<float> stream(ZarvexAlgo& algo, int channels, const std::vector<float>& input, int hostBlock,
                          bool inPlace = true)
{
    CAlgoBasis& base = algo;
    std::vector<float> result(input.size());
    std::vector<std::vector<float>> in(channels, std::vector<float>(hostBlock)),
        out(channels, std::vector<float>(hostBlock));
    std::vector<float*> ip(channels), op(channels);
    for (std::size_t t = 0; t < input.size(); t += hostBlock)
    {
        const int n = static_cast<int>(std::min<std::size_t>(hostBlock, input.size() - t));
        // Every channel gets the same input. The rows are refilled for each call because an
        // in-place run has overwritten them.
        for (int c = 0; c < channels; ++c)
        {
            for (int i = 0; i < n; ++i)
                in[c][i] = input[t + i];
            ip[c] = in[c].data();
            op[c] = inPlace ? in[c].data() : out[c].data();
        }
        base.process(ip.data(), op.data(), n, false);
        for (int i = 0; i < n; ++i)
            result[t + i] = op[0][i];
    }
    return result;
}
} // namespace

TEST(ZarvexAlgo, ImpulseWithWetZeroComesOutAfterExactly1024Samples)
{
    for (int hostBlock : {1, 100, 512, 1024, 4096})
        for (bool inPlace : {true, false})
        {
            ZarvexAlgo algo(2, 44100, 2, hostBlock);
            CAlgoBasis& base = algo;
            base.prepare();
            // Wet is 0 while depth and feedback stay up, so the settings ask for a strong effect
            // that must leave no trace in the output.
            apply(algo, Setting{0.0f, 0.15f, 70.0f, 0.0f, 79.5f, 3.1f});
            std::vector<float> input(8192, 0.0f);
            input[0] = 1.0f;
            const std::vector<float> out = stream(algo, 2, input, hostBlock, inPlace);
            for (std::size_t t = 0; t < out.size(); ++t)
                ASSERT_EQ(out[t], t == 1024 ? 1.0f : 0.0f) << "host block " << hostBlock << " t " << t;
        }
}

TEST(ZarvexAlgo, WetZeroIsAnExactDelayedCopy)
{
    // 333 does not divide 1024, so core blocks fill up in the middle of host calls.
    ZarvexAlgo algo(1, 48000, 1, 333);
    CAlgoBasis& base = algo;
    base.prepare();
    apply(algo, Setting{2.0f, 3.0f, 100.0f, 0.0f, 100.0f, 9.0f});
    std::vector<float> input(20000);
    for (std::size_t t = 0; t < input.size(); ++t)
        input[t] = signalAt(0, static_cast<int>(t), 48000);
    const std::vector<float> out = stream(algo, 1, input, 333);
    for (std::size_t t = 0; t < out.size(); ++t)
        ASSERT_EQ(out[t], t < 1024 ? 0.0f : input[t - 1024]) << t;
}

TEST(ZarvexAlgo, ShapeValuesSelectSineOrTriangle)
{
    ZarvexAlgo algo(1, 44100, 1, 512);
    struct Case
    {
        float value;
        int shape;
    };
    for (const Case& c : {Case{0.0f, kShapeSine}, Case{0.5f, kShapeSine}, Case{1.0f, kShapeTriangle},
                          Case{1.5f, kShapeTriangle}, Case{2.0f, kShapeTriangle}})
    {
        algo.setShape(c.value);
        EXPECT_EQ(algo.core().modulatedLine().lfo().getShape(), c.shape) << c.value;
    }
}

// Each setter's result worked out by hand from the parameter's unit: feedback
// 0.008 per percent (100 % gives 0.8), wet and dry as shares of one, the delay in
// samples at the rate, and the depth as that share of the delay.
TEST(ZarvexAlgo, ParameterScaling)
{
    struct Case
    {
        float percent;
        float feedback, wet, dry;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f},      {25.0f, 0.2f, 0.25f, 0.75f}, {50.0f, 0.4f, 0.5f, 0.5f},
        {68.0f, 0.544f, 0.68f, 0.32f}, {100.0f, 0.8f, 1.0f, 0.0f},
    };
    ZarvexAlgo algo(1, 44100, 1, 512);
    for (const Case& c : cases)
    {
        algo.setFeedback(c.percent);
        algo.setWet(c.percent);
        EXPECT_FLOAT_EQ(algo.core().getFeedback(), c.feedback) << c.percent << " %";
        EXPECT_FLOAT_EQ(algo.core().getWet(), c.wet) << c.percent << " %";
        EXPECT_NEAR(algo.core().getDry(), c.dry, 1e-7f) << c.percent << " %";
    }

    struct DelayCase
    {
        int rate;
        float milliseconds, depthPercent;
        float samples, amplitude;
    };
    const DelayCase delays[] = {
        {44100, 3.1f, 70.0f, 136.71f, 95.697f}, // 44.1 samples per ms
        {48000, 10.0f, 50.0f, 480.0f, 240.0f},
        {96000, 0.5f, 100.0f, 48.0f, 48.0f},
        {44100, -4.0f, 70.0f, 0.0f, 0.0f}, // no negative delay
    };
    for (const DelayCase& d : delays)
    {
        ZarvexAlgo timed(1, d.rate, 1, 512);
        timed.setDelayTime(d.milliseconds);
        timed.setLfoDepth(d.depthPercent);
        EXPECT_FLOAT_EQ(timed.core().modulatedLine().getDelay(), d.samples)
            << d.milliseconds << " ms at " << d.rate;
        EXPECT_FLOAT_EQ(timed.core().modulatedLine().lfo().getAmplitude(), d.amplitude)
            << d.depthPercent << " % of " << d.milliseconds << " ms at " << d.rate;
    }
}

TEST(ZarvexAlgo, ChannelPositionsSetThePhases)
{
    struct Case
    {
        std::vector<int> codes;
        std::vector<int> degrees;
    };
    // Whole samples per degree: 220500 / 360 is cut to 612, so 90 degrees is expected at 55080.
    const int step = static_cast<int>(44100.0f / 0.2f) / 360;
    // The pair {2, 1} shows that channel 0 stays at 0 even for the 90 degree code, and {1, -1}
    // that an unknown code is passed over.
    for (const Case& c : {Case{{1, 2}, {0, 90}}, Case{{2, 1}, {0, 0}},
                          Case{{1, 2, 4, 8, 16, 32}, {0, 90, 45, 0, 180, 135}}, Case{{1, -1}, {0, 0}}})
    {
        const int channels = static_cast<int>(c.codes.size());
        ZarvexAlgo algo(channels, 44100, channels, 512);
        algo.setLfoRate(0.2f);
        algo.setChannelPositions(c.codes.data());
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_EQ(algo.core().modulatedLine().lfo().getPhaseOffset(ch), c.degrees[ch] * step) << ch;
    }
    // An unknown code leaves the phase a channel already has.
    ZarvexAlgo algo(2, 44100, 2, 512);
    algo.setLfoRate(0.2f);
    const int first[2] = {1, 16};
    const int second[2] = {1, -1};
    algo.setChannelPositions(first);
    algo.setChannelPositions(second);
    EXPECT_EQ(algo.core().modulatedLine().lfo().getPhaseOffset(1), 180 * step);
}

TEST(ZarvexAlgo, ResetClearsTheLinesButProcessesTheCollectedBlock)
{
    ZarvexAlgo algo(1, 44100, 1, 2048);
    CAlgoBasis& base = algo;
    base.prepare();
    apply(algo, Setting{0.0f, 0.15f, 70.0f, 0.0f, 79.5f, 3.1f});
    // 1500 samples of a ramp: one block processed, 476 samples collected.
    std::vector<float> ramp(1500);
    // Multiples of 1/2048 up to this size are exact in float, so the delayed copies can be
    // compared for equality.
    for (int i = 0; i < 1500; ++i)
        ramp[i] = static_cast<float>(i + 1) / 2048.0f;
    float* p[1] = {ramp.data()};
    base.process(p, p, 1500, false);
    EXPECT_EQ(base.reset(), 0);
    EXPECT_EQ(algo.getFill(), 476);
    // The collected samples still come out (wet 0 passes them), 1024 later.
    std::vector<float> next(1024, 0.0f);
    float* q[1] = {next.data()};
    // Of these 1024 outputs the first 548 come from the block that ran before the reset. The 548th
    // input completes the second block, and its first 476 outputs follow, which are the samples
    // collected before the reset.
    base.process(q, q, 1024, false);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(next[i], static_cast<float>(476 + i + 1) / 2048.0f) << i;
}

TEST(CAlgoBasis, BypassAccumulateAndLongBlocks)
{
    ZarvexAlgo algo(1, 44100, 1, 256);
    CAlgoBasis& base = algo;
    base.prepare();
    // Fully wet with full feedback, so a plain delayed copy can come only from the bypass.
    apply(algo, Setting{0.0f, 1.0f, 100.0f, 100.0f, 100.0f, 10.0f});
    std::vector<float> input(4096);
    for (int i = 0; i < 4096; ++i)
        input[i] = signalAt(0, i, 44100);
    // Bypass on: the input delayed by the latency, whatever the core made.
    EXPECT_EQ(base.setBypass(true), 0);
    const std::vector<float> bypassed = stream(algo, 1, input, 256);
    for (int t = 0; t < 4096; ++t)
        ASSERT_EQ(bypassed[t], t < 1024 ? 0.0f : input[t - 1024]) << t;
    // Accumulate adds onto what the output arrays hold.
    std::vector<float> in(256, 0.0f), out(256, 0.25f);
    float* ip[1] = {in.data()};
    float* op[1] = {out.data()};
    base.process(ip, op, 256, true);
    // The bypass is still on. This is sample 4096 of the stream, so it brings input 3072 on top of
    // the 0.25.
    EXPECT_EQ(out[0], 0.25f + input[4096 - 1024]);
    // A block longer than the one the algorithm was built for runs in pieces.
    ZarvexAlgo small(1, 44100, 1, 100);
    CAlgoBasis& smallBase = small;
    smallBase.prepare();
    apply(small, Setting{0.0f, 1.0f, 100.0f, 0.0f, 100.0f, 10.0f});
    // Each full call passes ten times the length the algorithm was built for. Wet is 0 here, so
    // the pieces must join into an unbroken delayed copy.
    const std::vector<float> pieces = stream(small, 1, input, 1000);
    for (int t = 0; t < 4096; ++t)
        ASSERT_EQ(pieces[t], t < 1024 ? 0.0f : input[t - 1024]) << t;
}

TEST(CAlgoBasis, BypassSwitchedOnLateDeliversTheInputItTookWhileOff)
{
    // The bypass runs off for a while (a resume in between clears its line), then
    // comes on: from then on the output is the input 1024 samples back, or silence
    // where that lies before the resume. Host blocks shorter and longer than the
    // collector's, and one longer than the algorithm was built for (run in pieces).
    struct Case
    {
        int builtFor, hostBlock, resumeAt, onAt;
    };
    for (const Case& c : {Case{512, 512, 2048, 8192}, Case{512, 100, 3000, 3500}, Case{1024, 1024, 0, 7168},
                          Case{2048, 1500, 4500, 9000}, Case{256, 1000, 1000, 6000}})
    {
        ZarvexAlgo algo(2, 48000, 2, c.builtFor);
        CAlgoBasis& base = algo;
        base.prepare();
        apply(algo, Setting{0.0f, 0.9f, 80.0f, 70.0f, 60.0f, 2.5f});
        const int total = c.onAt + 5000;
        std::vector<std::vector<float>> in(2, std::vector<float>(c.hostBlock)), out = in;
        for (int t = 0; t < total; t += c.hostBlock)
        {
            const int n = std::min(c.hostBlock, total - t);
            if (t == c.resumeAt)
                base.prepare();
            if (t == c.onAt)
                base.setBypass(true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    in[ch][i] = signalAt(ch, t + i, 48000);
            float* ip[2] = {in[0].data(), in[1].data()};
            float* op[2] = {out[0].data(), out[1].data()};
            base.process(ip, op, n, false);
            if (t < c.onAt)
                continue;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const int from = t + i - 1024;
                    const float want = from >= c.resumeAt ? signalAt(ch, from, 48000) : 0.0f;
                    ASSERT_EQ(out[ch][i], want)
                        << "host block " << c.hostBlock << " t " << t + i << " ch " << ch;
                }
        }
    }
}

TEST(ZarvexAlgo, VectorAndScalarPathsAgreeThroughTheWholeAlgorithm)
{
    if (!simd::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    const int total = 2 * 48000;
    simd::setAvx2Allowed(false);
    const Stream plain = runAlgo(6, 48000, kFactoryLike, kSurroundPositions, total, {47, 3, 4095});
    simd::setAvx2Allowed(true);
    const Stream fast = runAlgo(6, 48000, kFactoryLike, kSurroundPositions, total, {47, 3, 4095});
    expectIdentical(fast, plain);
}

TEST(ZarvexAlgo, UnusableSampleRatesRunAtTheLowestRate)
{
    for (int rate : {0, 1, 19, 1000})
    {
        ZarvexAlgo algo(2, rate, 2, 512);
        CAlgoBasis& base = algo;
        base.prepare();
        apply(algo, kFactoryLike);
        // The ring length shows the rate in use: 1024 * 0.001 * 50 is 51.2, cut to 51 and doubled
        // to 102. All four rates, 1000 included, lie below 1024 and end there.
        EXPECT_EQ(algo.core().modulatedLine().getRingLength(),
                  2 * static_cast<int>(1024.0f * 0.001f * 50.0f));
        std::vector<float> input(4096, 0.5f);
        const std::vector<float> out = stream(algo, 2, input, 512);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v)) << rate;
    }
}

TEST(CAlgoBasis, OutputArraysApartFromTheInputOrSharingItGiveTheSameStream)
{
    // Separate output arrays take the result straight from the core; in place, and
    // with the channels' arrays crossed (out[0] is in[1] and out[1] is in[0]), it
    // goes through the output matrix. All three give the same bits, also once the
    // bypass is on, and separate arrays leave the input as it was.
    const int channels = 2;
    const int total = 6000;
    for (int hostBlock : {100, 512, 1024})
    {
        std::vector<std::vector<float>> results;
        for (int layout = 0; layout < 3; ++layout)
        {
            ZarvexAlgo algo(channels, 48000, channels, hostBlock);
            CAlgoBasis& base = algo;
            base.prepare();
            apply(algo, Setting{0.0f, 0.9f, 80.0f, 70.0f, 60.0f, 2.5f});
            std::vector<float> result;
            std::vector<std::vector<float>> in(channels, std::vector<float>(hostBlock)),
                out(channels, std::vector<float>(hostBlock));
            // The bypass condition below has a window one host block wide, so it is met in a
            // single call: with blocks of 512, at t = 3072.
            for (int t = 0; t < total; t += hostBlock)
            {
                const int n = std::min(hostBlock, total - t);
                // Halfway the bypass comes on: its output is the input the bypass
                // line took in while it was off.
                if (t >= total / 2 && t < total / 2 + hostBlock)
                    base.setBypass(true);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < n; ++i)
                        in[c][i] = signalAt(c, t + i, 48000);
                const std::vector<std::vector<float>> before = in;
                float* ip[2] = {in[0].data(), in[1].data()};
                float* separate[2] = {out[0].data(), out[1].data()};
                float* crossed[2] = {in[1].data(), in[0].data()};
                float** op = layout == 0 ? separate : layout == 1 ? ip : crossed;
                // Taken before the call, so the results are read from the rows handed over even if
                // process changes the pointer array.
                float* o0 = op[0];
                float* o1 = op[1];
                base.process(ip, op, n, false);
                if (layout == 0)
                {
                    ASSERT_EQ(in, before) << "host block " << hostBlock << " t " << t;
                }
                // Appends this call's samples of channel 0 and then those of channel 1. The
                // layouts can be compared one to one because they run with the same block size.
                result.insert(result.end(), o0, o0 + n);
                result.insert(result.end(), o1, o1 + n);
            }
            results.push_back(result);
        }
        // Not silent, so the comparison means something.
        ASSERT_NE(std::count(results[0].begin(), results[0].end(), 0.0f),
                  static_cast<long>(results[0].size()));
        EXPECT_EQ(0, std::memcmp(results[0].data(), results[1].data(), sizeof(float) * results[0].size()))
            << "host block " << hostBlock;
        EXPECT_EQ(0, std::memcmp(results[0].data(), results[2].data(), sizeof(float) * results[0].size()))
            << "host block " << hostBlock;
    }
}
