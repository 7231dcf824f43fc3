#include "algo/CDelayLineFX.h"
#include "algo/DelayLineMath.h"
#include "algo/FloatMode.h"
#include "algo/Simd.h"

#include "SixteenLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The core as the algorithm sets it up.
void setUp(CDelayLineFX& core)
{
    core.setGlideTime(80.0f);
    core.setChannelPhase(0.0f, 0);
    core.setRecirculationGain(0.4f);
    core.setBlendGain(0.04f);
    core.setDelayedGain(0.71f);
    core.setBlendDelay(5.0f);
    core.setOutputGain(1.0f);
}

// Runs both paths of the core for one first sample of x.
float firstSample(float x, float wet, bool vector)
{
    CDelayLineFX core(48000.0f, 1024, 1, 50.0f, 0.0f);
    setUp(core);
    core.setWet(wet);
    std::vector<float> in(1024, 0.0f), out(1024);
    in[0] = x;
    float* i[1] = {in.data()};
    float* o[1] = {out.data()};
    if (vector)
        core.processAvx2(i, o, 1024);
    else
        core.processScalar(i, o, 1024);
    return out[0];
}

std::vector<bool> paths()
{
    if (simd::useAvx2())
        return {false, true};
    return {false};
}

std::uint32_t bitsOf(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
} // namespace

TEST(SoftClip, NamedValues)
{
    struct Case
    {
        float s, y;
    };
    for (const Case& c : {Case{0.5f, 0.6875f}, Case{1.0f, 1.0f}, Case{3.0f, 1.0f}, Case{-2.0f, -1.0f},
                          Case{-0.5f, -0.6875f}, Case{5e-9f, 5e-9f}, Case{-5e-9f, -5e-9f}, Case{0.0f, 0.0f}})
        EXPECT_EQ(delayline::softClip(c.s), c.y) << c.s;
}

TEST(CDelayLineFX, FirstSampleIsTheClippedDryMixOnBothPaths)
{
    // The line is silent at the first sample, so s = dry x.
    for (bool vector : paths())
    {
        struct Case
        {
            float x, wet, y;
        };
        for (const Case& c : {Case{1.0f, 0.5f, 0.6875f}, Case{4.0f, 0.5f, 1.0f}, Case{-4.0f, 0.5f, -1.0f},
                              Case{1e-8f, 0.5f, 5e-9f}})
            EXPECT_EQ(firstSample(c.x, c.wet, vector), c.y) << c.x << " vector " << vector;
        // Wet 0.05: half the input, half the clipped mix of dry 0.95 x.
        const float s = 0.95f * 0.8f;
        const float clipped = 1.5f * s - 0.5f * s * s * s;
        EXPECT_FLOAT_EQ(firstSample(0.8f, 0.05f, vector), 0.5f * 0.8f + 0.5f * clipped);
    }
}

TEST(CDelayLineFX, WetZeroPassesTheInputUnchanged)
{
    for (bool vector : paths())
    {
        CDelayLineFX core(44100.0f, 1024, 3, 50.0f, 0.0f);
        setUp(core);
        core.setWet(0.0f);
        core.setFeedback(0.8f);
        core.setLfoDepth(0.7f);
        core.setLfoRate(0.3f);
        core.setDelayTime(3.0f);
        std::vector<std::vector<float>> in(3, std::vector<float>(1024)), out(3, std::vector<float>(1024));
        float* ip[3];
        float* op[3];
        std::uint32_t h = 1;
        for (int c = 0; c < 3; ++c)
        {
            ip[c] = in[c].data();
            op[c] = out[c].data();
        }
        for (int block = 0; block < 20; ++block)
        {
            for (auto& row : in)
                for (float& v : row)
                {
                    h = h * 1664525u + 1013904223u;
                    v = static_cast<float>(static_cast<int>(h >> 9)) / 4194304.0f - 1.0f;
                }
            vector ? core.processAvx2(ip, op, 1024) : core.processScalar(ip, op, 1024);
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 1024; ++i)
                    ASSERT_EQ(bitsOf(out[c][i]), bitsOf(in[c][i]));
        }
    }
}

TEST(CDelayLineFX, ResetSilencesTheLinesButKeepsTheOneSampleStates)
{
    for (bool vector : paths())
    {
        // Two cores with a signal in their loops; one is reset, then both get silence.
        CDelayLineFX kept(48000.0f, 1024, 1, 50.0f, 0.0f), cleared(48000.0f, 1024, 1, 50.0f, 0.0f);
        std::vector<float> in(1024, 0.0f), out(1024);
        float* ip[1] = {in.data()};
        float* op[1] = {out.data()};
        auto run = [&](CDelayLineFX& core)
        {
            vector ? core.processAvx2(ip, op, 1024) : core.processScalar(ip, op, 1024);
            float energy = 0.0f;
            for (float v : out)
                energy += v * v;
            return energy;
        };
        for (CDelayLineFX* core : {&kept, &cleared})
        {
            setUp(*core);
            core->setWet(1.0f);
            core->setFeedback(0.8f);
            core->setDelayTime(2.0f);
            // silence in, reset, silence: nothing comes out
            core->reset();
            EXPECT_EQ(run(*core), 0.0f);
            std::fill(in.begin(), in.end(), 0.5f);
            for (int i = 0; i < 10; ++i)
                run(*core);
            std::fill(in.begin(), in.end(), 0.0f);
        }
        cleared.reset();
        const float withReset = run(cleared);
        const float withoutReset = run(kept);
        // The one-sample states still enter the line after the reset, so something
        // comes out, but far less than from the full lines.
        EXPECT_GT(withReset, 0.0f) << "vector " << vector;
        EXPECT_LT(withReset, 0.1f * withoutReset) << "vector " << vector;
    }
}

TEST(CDelayLineFX, NonFiniteInputCountsAsZero)
{
    for (bool vector : paths())
    {
        std::vector<float> first;
        for (float bad : {0.0f, NAN, INFINITY, -INFINITY})
        {
            CDelayLineFX core(48000.0f, 1024, 2, 50.0f, 0.0f);
            setUp(core);
            core.setWet(0.68f);
            core.setFeedback(0.8f);
            core.setLfoDepth(0.7f);
            core.setDelayTime(3.1f);
            std::vector<float> a(1024, 0.25f), b(1024, -0.25f), outA(1024), outB(1024);
            a[100] = bad;
            float* ip[2] = {a.data(), b.data()};
            float* op[2] = {outA.data(), outB.data()};
            std::vector<float> all;
            for (int block = 0; block < 30; ++block)
            {
                vector ? core.processAvx2(ip, op, 1024) : core.processScalar(ip, op, 1024);
                all.insert(all.end(), outA.begin(), outA.end());
                a[100] = 0.25f;
            }
            if (first.empty())
            {
                first = all;
                continue;
            }
            // The same output as a 0 in its place, bit for bit, and never a NaN after it.
            ASSERT_EQ(0, std::memcmp(all.data(), first.data(), sizeof(float) * all.size())) << bad;
        }
    }
}

TEST(CDelayLineFX, VectorPathMatchesScalarPathOverAwkwardSizes)
{
    if (!simd::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    // Channel counts across one and two lane groups, blocks shorter than the chunk
    // (chunks then start inside a block), both shapes, a delay change mid-way.
    for (int channels : {1, 3, 6, 8, 9})
        for (int shape : {0, 2})
            for (int n : {1, 3, 33, 47, 1024})
            {
                CDelayLineFX fast(44100.0f, 1024, channels, 50.0f, 0.0f),
                    plain(44100.0f, 1024, channels, 50.0f, 0.0f);
                for (CDelayLineFX* core : {&fast, &plain})
                {
                    setUp(*core);
                    core->setShape(shape);
                    core->setLfoRate(0.8f);
                    core->setLfoDepth(0.9f);
                    core->setFeedback(0.8f);
                    core->setWet(0.7f);
                    core->setDelayTime(2.5f);
                    for (int c = 1; c < channels; ++c)
                        core->setChannelPhase(45.0f * static_cast<float>(c % 5), c);
                }
                std::vector<std::vector<float>> in(channels, std::vector<float>(n)),
                    outFast(channels, std::vector<float>(n)), outPlain(channels, std::vector<float>(n));
                std::vector<float*> ip(channels), opf(channels), opp(channels);
                for (int c = 0; c < channels; ++c)
                {
                    ip[c] = in[c].data();
                    opf[c] = outFast[c].data();
                    opp[c] = outPlain[c].data();
                }
                std::uint32_t h = 7;
                const int total = 12000;
                for (int t = 0; t < total; t += n)
                {
                    if (t >= total / 2 && t < total / 2 + n)
                        for (CDelayLineFX* core : {&fast, &plain})
                        {
                            core->setDelayTime(0.4f);
                            core->setWet(0.06f);
                        }
                    for (auto& row : in)
                        for (float& v : row)
                        {
                            h = h * 1664525u + 1013904223u;
                            v = (t / 3000) % 2
                                    ? 0.0f
                                    : static_cast<float>(static_cast<int>(h >> 9)) / 4194304.0f - 1.0f;
                        }
                    fast.processAvx2(ip.data(), opf.data(), n);
                    plain.processScalar(ip.data(), opp.data(), n);
                    for (int c = 0; c < channels; ++c)
                        ASSERT_EQ(0, std::memcmp(outFast[c].data(), outPlain[c].data(), sizeof(float) * n))
                            << "channels " << channels << " shape " << shape << " n " << n << " t " << t
                            << " c " << c;
                }
            }
}

TEST(CDelayLineFX, ShapeOneOrMoreSelectsTheTriangle)
{
    CDelayLineFX core(48000.0f, 1024, 1, 50.0f, 0.0f);
    for (int shape : {1, 2, 7})
    {
        core.setShape(shape);
        EXPECT_EQ(core.modulatedLine().lfo().getShape(), 2);
    }
    for (int shape : {0, -1})
    {
        core.setShape(shape);
        EXPECT_EQ(core.modulatedLine().lfo().getShape(), 0);
    }
}

TEST(CDelayLineFX, SharedOscillatorRowsSurviveChangingSizesAndPaths)
{
    if (!simd::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    // Channels in the same oscillator state share the vector path's chunk row. A
    // call longer than the last chunk reads on into an older chunk's values before
    // it generates, so each channel's own row must hold what generate would have
    // left there, whichever path comes next. One core takes turns between the
    // paths, one stays on the vector path, one stays scalar. Channel 3 shares
    // channel 0's row from the start, channel 2 only after a phase change.
    const int channels = 4;
    const int sizes[] = {1024, 300, 1024, 1024, 47, 700, 1024, 300, 300, 1024};
    // The call of the phase change moves where in the size pattern channel 2 starts sharing.
    for (int change = 3; change < 13; ++change)
    {
        CDelayLineFX turns(48000.0f, 1024, channels, 50.0f, 0.0f),
            vector(48000.0f, 1024, channels, 50.0f, 0.0f), plain(48000.0f, 1024, channels, 50.0f, 0.0f);
        for (CDelayLineFX* core : {&turns, &vector, &plain})
        {
            setUp(*core);
            core->setShape(0);
            core->setLfoRate(2.0f);
            core->setLfoDepth(0.8f);
            core->setFeedback(0.5f);
            core->setWet(0.6f);
            core->setDelayTime(3.0f);
            core->setChannelPhase(90.0f, 1);
            core->setChannelPhase(45.0f, 2);
        }
        std::vector<std::vector<float>> in(channels, std::vector<float>(1024)),
            outTurns(channels, std::vector<float>(1024)), outVector(channels, std::vector<float>(1024)),
            outPlain(channels, std::vector<float>(1024));
        std::vector<float*> ip(channels), opt(channels), opv(channels), opp(channels);
        for (int c = 0; c < channels; ++c)
        {
            ip[c] = in[c].data();
            opt[c] = outTurns[c].data();
            opv[c] = outVector[c].data();
            opp[c] = outPlain[c].data();
        }
        std::uint32_t h = 99;
        for (int call = 0; call < 160; ++call)
        {
            const int n = sizes[call % 10];
            // Channel 2 joins channel 0's curve: it shares its row once both glides end.
            if (call == change)
                for (CDelayLineFX* core : {&turns, &vector, &plain})
                    core->setChannelPhase(0.0f, 2);
            for (auto& row : in)
                for (float& v : row)
                {
                    h = h * 1664525u + 1013904223u;
                    v = static_cast<float>(static_cast<int>(h >> 9)) / 4194304.0f - 1.0f;
                }
            if (call % 3 == 2)
                turns.processScalar(ip.data(), opt.data(), n);
            else
                turns.processAvx2(ip.data(), opt.data(), n);
            vector.processAvx2(ip.data(), opv.data(), n);
            plain.processScalar(ip.data(), opp.data(), n);
            for (int c = 0; c < channels; ++c)
            {
                ASSERT_EQ(0, std::memcmp(outTurns[c].data(), outPlain[c].data(), sizeof(float) * n))
                    << "change " << change << " turns, call " << call << " channel " << c;
                ASSERT_EQ(0, std::memcmp(outVector[c].data(), outPlain[c].data(), sizeof(float) * n))
                    << "change " << change << " vector, call " << call << " channel " << c;
            }
        }
    }
}

TEST(CDelayLineFX, ReadPositionsWithLongFractionsKeepTheirStepByStepRounding)
{
    if (!simd::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    // A delay glide ends with a snap of the read position to the write index minus
    // D. Where that lands below 1024 with a D of many fraction bits, adding 1 at a
    // time rounds each time the position enters a higher binade, which does not
    // always agree with adding the whole count at once; the vector path must round
    // as the steps do. The delay changes once the blend line's glide is over.
    for (int i = 0; i < 100; ++i)
        for (int start : {0, 450})
        {
            const float ms = (100.0f + 3.0137f * static_cast<float>(i)) / 48.0f;
            CDelayLineFX fast(48000.0f, 1024, 1, 50.0f, 0.0f), plain(48000.0f, 1024, 1, 50.0f, 0.0f);
            for (CDelayLineFX* core : {&fast, &plain})
            {
                setUp(*core);
                core->setShape(2);
                core->setLfoRate(0.3f);
                core->setLfoDepth(0.0f);
                core->setFeedback(0.3f);
                core->setWet(0.9f);
                core->setDelayTime(2.0f);
            }
            std::vector<float> in(1024), outFast(1024), outPlain(1024);
            float* ip[1] = {in.data()};
            float* opf[1] = {outFast.data()};
            float* opp[1] = {outPlain.data()};
            std::uint32_t h = 5;
            auto run = [&](int n)
            {
                for (float& v : in)
                {
                    h = h * 1664525u + 1013904223u;
                    v = static_cast<float>(static_cast<int>(h >> 9)) / 4194304.0f - 1.0f;
                }
                fast.processAvx2(ip, opf, n);
                plain.processScalar(ip, opp, n);
                return std::memcmp(outFast.data(), outPlain.data(), sizeof(float) * n) == 0 &&
                       bitsOf(fast.modulatedLine().getReadPosition()) ==
                           bitsOf(plain.modulatedLine().getReadPosition());
            };
            // Past the blend line's 80 ms glide, then on to this case's start.
            for (int t = 0; t < 4096; t += 1024)
                ASSERT_TRUE(run(1024));
            for (int t = 0; t < start; t += 1024)
                ASSERT_TRUE(run(start - t < 1024 ? start - t : 1024));
            for (CDelayLineFX* core : {&fast, &plain})
                core->setDelayTime(ms);
            // Calls of one sample around the snap, 1104 samples on, so that a run
            // starts right after it.
            ASSERT_TRUE(run(1024));
            for (int t = 0; t < 100; ++t)
                ASSERT_TRUE(run(1)) << "delay " << ms << " ms, start " << start << ", sample " << t;
            for (int block = 0; block < 8; ++block)
                ASSERT_TRUE(run(1024)) << "delay " << ms << " ms, start " << start << ", block " << block;
        }
}

namespace
{
using Process = void (*)(CDelayLineFX&, float**, float**, int);

struct VectorPath
{
    const char* name;
    // The test's name for it.
    const char* label;
    bool (*available)();
    Process process;
};

// How a test's parameter shows in its name in test listings.
void PrintTo(const VectorPath& path, std::ostream* os)
{
    *os << path.name;
}

bool always()
{
    return true;
}

void avx2(CDelayLineFX& core, float** in, float** out, int n)
{
    core.processAvx2(in, out, n);
}

void avx512(CDelayLineFX& core, float** in, float** out, int n)
{
    core.processAvx512(in, out, n);
}

// Sixteen lanes as the AVX-512 path runs them.
void sixteenLanes(CDelayLineFX& core, float** in, float** out, int n)
{
    processSixteenLanes(core, in, out, n);
}

// Each test runs on a path the processor has, and reports itself skipped on any other.
class EveryVectorPath : public ::testing::TestWithParam<VectorPath>
{
  protected:
    void SetUp() override
    {
        if (!GetParam().available())
            GTEST_SKIP() << "no " << GetParam().name << " on this processor";
    }
};

// One buffer per channel and the channel-pointer array over them.
struct Rows
{
    Rows(int channels, int length)
        : data(channels, std::vector<float>(length))
        , ptr(channels)
    {
        for (int c = 0; c < channels; ++c)
            ptr[c] = data[c].data();
    }
    // Noise in -1..1 from the generator state h.
    void fillNoise(std::uint32_t& h)
    {
        for (auto& row : data)
            for (float& v : row)
            {
                h = h * 1664525u + 1013904223u;
                v = static_cast<float>(static_cast<int>(h >> 9)) / 4194304.0f - 1.0f;
            }
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> ptr;
};

// A fast, deep sweep: the reads cross whole samples often, and 5.1-like phases.
void configureFastSweep(CDelayLineFX& core, int channels, int shape)
{
    setUp(core);
    core.setShape(shape);
    core.setLfoRate(3.1f);
    core.setLfoDepth(0.9f);
    core.setFeedback(0.8f);
    core.setWet(0.7f);
    core.setDelayTime(2.5f);
    for (int c = 1; c < channels; ++c)
        core.setChannelPhase(45.0f * static_cast<float>(c % 5), c);
}

// Feeds fast (through process) and plain (sample by sample) the same noise, from
// seed, in calls of n frames adding up to about total; beforeCall(call, calls)
// may change settings of both before a call. Every call's output must be the same
// bits on both, and the modulated lines must end in the same place.
template <typename BeforeCall>
void expectSameStreams(CDelayLineFX& fast, Process process, CDelayLineFX& plain, int channels, int n,
                       int total, std::uint32_t seed, BeforeCall beforeCall, const std::string& what)
{
    const int length = n > 0 ? n : 1;
    Rows in(channels, length), outFast(channels, length), outPlain(channels, length);
    const int calls = n > 0 ? (total + n - 1) / n : 4;
    for (int call = 0; call < calls; ++call)
    {
        beforeCall(call, calls);
        in.fillNoise(seed);
        process(fast, in.ptr.data(), outFast.ptr.data(), n);
        plain.processScalar(in.ptr.data(), outPlain.ptr.data(), n);
        const int done = n < 1024 ? n : 1024;
        for (int c = 0; c < channels; ++c)
            ASSERT_EQ(0, std::memcmp(outFast.ptr[c], outPlain.ptr[c], sizeof(float) * done))
                << what << " n " << n << " call " << call << " c " << c;
    }
    EXPECT_EQ(fast.modulatedLine().getWriteIndex(), plain.modulatedLine().getWriteIndex());
    EXPECT_EQ(bitsOf(fast.modulatedLine().getReadPosition()),
              bitsOf(plain.modulatedLine().getReadPosition()));
}
} // namespace

TEST_P(EveryVectorPath, MatchesTheScalarPathOverAwkwardSizes)
{
    const VectorPath& path = GetParam();
    // Calls of every awkward length (longer than the chunk too), one and six
    // channels on 5.1-like phases, both shapes; the runs cross the rings' seams,
    // the blend line's first glide and a delay glide down to a delay shorter than
    // a vector, where blocks must go sample by sample.
    for (int channels : {1, 6})
        for (int shape : {0, 2})
            for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 33, 511, 1023, 1024, 1025})
            {
                CDelayLineFX fast(44100.0f, 1024, channels, 50.0f, 0.0f),
                    plain(44100.0f, 1024, channels, 50.0f, 0.0f);
                for (CDelayLineFX* core : {&fast, &plain})
                    configureFastSweep(*core, channels, shape);
                ASSERT_NO_FATAL_FAILURE(expectSameStreams(
                    fast, path.process, plain, channels, n, 12000, 11,
                    [&](int call, int calls)
                    {
                        if (call == calls / 2)
                            for (CDelayLineFX* core : {&fast, &plain})
                            {
                                core->setDelayTime(0.4f);
                                core->setWet(0.06f);
                            }
                    },
                    std::string(path.name) + " channels " + std::to_string(channels) + " shape " +
                        std::to_string(shape)));
            }
}

TEST_P(EveryVectorPath, BlendDelaysShorterThanABlockMatchTheScalarPath)
{
    const VectorPath& path = GetParam();
    // The blend line read 4 and 11 samples behind its writes, less than a block of
    // eight or of sixteen: those blocks' blend reads would need the same block's
    // writes, so they go sample by sample. One channel, two, and six on one phase.
    for (int channels : {1, 2, 6})
        for (float blendMs : {0.1f, 0.25f})
            for (int n : {7, 16, 33, 1024})
            {
                CDelayLineFX fast(44100.0f, 1024, channels, 50.0f, 0.0f),
                    plain(44100.0f, 1024, channels, 50.0f, 0.0f);
                for (CDelayLineFX* core : {&fast, &plain})
                {
                    setUp(*core);
                    core->setBlendDelay(blendMs);
                    core->setBlendGain(0.3f);
                    core->setLfoRate(0.15f);
                    core->setLfoDepth(0.7f);
                    core->setFeedback(0.795f);
                    core->setWet(0.68f);
                    core->setDelayTime(3.1f);
                }
                ASSERT_NO_FATAL_FAILURE(expectSameStreams(
                    fast, path.process, plain, channels, n, 12000, 3, [](int, int) {},
                    std::string(path.name) + " channels " + std::to_string(channels) + " blend " +
                        std::to_string(blendMs) + " ms"));
            }
}

TEST_P(EveryVectorPath, OutputGainsOtherThanOneMatchTheScalarPath)
{
    const VectorPath& path = GetParam();
    // The flanger's gain of 1 skips its multiply; any other gain takes it, and a
    // gain of 0 leaves only the clip's zeros (no cross-fade at this wet share).
    for (float gain : {0.0f, 0.5f, 1.7f})
    {
        CDelayLineFX fast(44100.0f, 1024, 2, 50.0f, 0.0f), plain(44100.0f, 1024, 2, 50.0f, 0.0f);
        for (CDelayLineFX* core : {&fast, &plain})
        {
            configureFastSweep(*core, 2, 0);
            core->setOutputGain(gain);
        }
        ASSERT_NO_FATAL_FAILURE(expectSameStreams(
            fast, path.process, plain, 2, 512, 6000, 5, [](int, int) {},
            std::string(path.name) + " gain " + std::to_string(gain)));
        if (gain == 0.0f)
        {
            Rows in(2, 512), out(2, 512);
            std::uint32_t seed = 9;
            in.fillNoise(seed);
            path.process(fast, in.ptr.data(), out.ptr.data(), 512);
            for (int c = 0; c < 2; ++c)
                for (float y : out.data[c])
                    ASSERT_EQ(0.0f, y) << path.name << " c " << c;
        }
    }
}

TEST_P(EveryVectorPath, RateChangesMatchTheScalarPath)
{
    const VectorPath& path = GetParam();
    // A faster rate shortens the period at once where it does not glide (one
    // channel): the triangle's position then lies past it for a few samples, off
    // the curve, and its values reach far beyond the depth.
    for (int channels : {1, 2})
        for (int shape : {0, 2})
        {
            CDelayLineFX fast(48000.0f, 1024, channels, 50.0f, 0.0f),
                plain(48000.0f, 1024, channels, 50.0f, 0.0f);
            for (CDelayLineFX* core : {&fast, &plain})
            {
                setUp(*core);
                core->setShape(shape);
                core->setLfoRate(0.2f);
                core->setLfoDepth(0.7f);
                core->setFeedback(0.5f);
                core->setWet(0.68f);
                core->setDelayTime(3.0f);
            }
            ASSERT_NO_FATAL_FAILURE(expectSameStreams(
                fast, path.process, plain, channels, 512, 60000, 17,
                [&](int call, int)
                {
                    if (call % 20 == 19)
                        for (CDelayLineFX* core : {&fast, &plain})
                            core->setLfoRate(call % 40 == 19 ? 9.0f : 0.2f);
                },
                std::string(path.name) + " channels " + std::to_string(channels) + " shape " +
                    std::to_string(shape)));
        }
}

TEST_P(EveryVectorPath, ChannelsSharingAnOscillatorRowMatchTheScalarPath)
{
    const VectorPath& path = GetParam();
    // Channels in the same oscillator state share one row of values, whose reads
    // the vector paths judge once for them all: six channels on one phase (as
    // without a speaker layout) and two groups taking turns. Calls of every awkward
    // length; a slow sweep (reads of consecutive frames), a fast one (reads
    // crossing whole samples, gathers) and one deeper than the base delay (values
    // held at its limits); the runs cross both rings' seams, the blend
    // line's first glide, a glide down to a delay shorter than a vector and one back up.
    struct Sweep
    {
        float rate, depth, delay;
    };
    struct Grouping
    {
        const char* name;
        float phases[6];
    };
    const Grouping groupings[] = {{"one phase", {0, 0, 0, 0, 0, 0}},
                                  {"two groups in turn", {0, 90, 0, 90, 0, 90}}};
    constexpr int channels = 6;
    for (const Grouping& grouping : groupings)
        for (const Sweep& sweep :
             {Sweep{0.15f, 0.7f, 3.1f}, Sweep{3.1f, 0.9f, 2.5f}, Sweep{1.7f, 1.4f, 3.1f}})
            for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 33, 511, 1023, 1024, 1025})
            {
                CDelayLineFX fast(48000.0f, 1024, channels, 50.0f, 0.0f),
                    plain(48000.0f, 1024, channels, 50.0f, 0.0f);
                for (CDelayLineFX* core : {&fast, &plain})
                {
                    setUp(*core);
                    core->setLfoRate(sweep.rate);
                    core->setLfoDepth(sweep.depth);
                    core->setFeedback(0.795f);
                    core->setWet(0.68f);
                    core->setDelayTime(sweep.delay);
                    for (int c = 1; c < channels; ++c)
                        core->setChannelPhase(grouping.phases[c], c);
                }
                ASSERT_NO_FATAL_FAILURE(expectSameStreams(
                    fast, path.process, plain, channels, n, 15000, 7,
                    [&](int call, int calls)
                    {
                        if (call == calls / 3 || call == 2 * calls / 3)
                            for (CDelayLineFX* core : {&fast, &plain})
                                core->setDelayTime(call == calls / 3 ? 0.1f : sweep.delay);
                    },
                    std::string(path.name) + " " + grouping.name + " rate " + std::to_string(sweep.rate)));
                EXPECT_EQ(fast.blendLine().getReadIndex(), plain.blendLine().getReadIndex());
            }
}

TEST_P(EveryVectorPath, OneAndTwoChannelsComputingTheirPositionsMatchTheScalarPath)
{
    const VectorPath& path = GetParam();
    // With one or two channels the vector path computes the positions of a stretch's
    // whole blocks. Calls of every awkward length; a slow sweep (reads of
    // consecutive frames), a fast one (reads crossing whole samples) and one
    // deeper than the base delay (values held at its limits); stereo on two
    // phases and on one (both channels then go through the blocks together); the
    // runs cross both rings' seams, the blend line's first glide, a glide down to
    // a delay shorter than a vector (blocks inside stretches then go sample by
    // sample) and one back up.
    struct Sweep
    {
        float rate, depth, delay;
    };
    struct Layout
    {
        int channels;
        float secondPhase;
    };
    for (const Layout& layout : {Layout{1, 0.0f}, Layout{2, 90.0f}, Layout{2, 0.0f}})
        for (const Sweep& sweep :
             {Sweep{0.15f, 0.7f, 3.1f}, Sweep{3.1f, 0.9f, 2.5f}, Sweep{1.7f, 1.4f, 3.1f}})
            for (int shape : {0, 2})
                for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 33, 511, 1023, 1024, 1025})
                {
                    const int channels = layout.channels;
                    CDelayLineFX fast(44100.0f, 1024, channels, 50.0f, 0.0f),
                        plain(44100.0f, 1024, channels, 50.0f, 0.0f);
                    for (CDelayLineFX* core : {&fast, &plain})
                    {
                        setUp(*core);
                        core->setShape(shape);
                        core->setLfoRate(sweep.rate);
                        core->setLfoDepth(sweep.depth);
                        core->setFeedback(0.795f);
                        core->setWet(0.68f);
                        core->setDelayTime(sweep.delay);
                        if (channels == 2)
                            core->setChannelPhase(layout.secondPhase, 1);
                    }
                    ASSERT_NO_FATAL_FAILURE(expectSameStreams(
                        fast, path.process, plain, channels, n, 15000, 5,
                        [&](int call, int calls)
                        {
                            if (call == calls / 3 || call == 2 * calls / 3)
                                for (CDelayLineFX* core : {&fast, &plain})
                                    core->setDelayTime(call == calls / 3 ? 0.1f : sweep.delay);
                        },
                        std::string(path.name) + " channels " + std::to_string(channels) + " phase " +
                            std::to_string(layout.secondPhase) + " rate " + std::to_string(sweep.rate) +
                            " shape " + std::to_string(shape)));
                    EXPECT_EQ(fast.blendLine().getReadIndex(), plain.blendLine().getReadIndex());
                }
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryVectorPath,
                         ::testing::Values(VectorPath{"AVX2", "Avx2", simd::useAvx2, avx2},
                                           VectorPath{"AVX-512", "Avx512", simd::useAvx512, avx512},
                                           VectorPath{"sixteen lanes", "SixteenLanes", always, sixteenLanes}),
                         [](const auto& info) { return std::string(info.param.label); });

#if ZARVEX_HAVE_FLOAT_MODE
TEST(CDelayLineFX, TailsDecayToZeroAndTheCallersFloatModeComesBack)
{
    // Full feedback, then silence: without flushing, the loop would keep circling
    // values below the normal range for ever. process counts them as zero, and
    // leaves the caller's floating-point mode (here with its own rounding mode
    // bits set) as it found it.
    CDelayLineFX core(48000.0f, 1024, 2, 50.0f, 0.0f);
    setUp(core);
    core.setFeedback(0.8f);
    core.setWet(0.7f);
    core.setLfoRate(0.3f);
    core.setLfoDepth(0.5f);
    core.setDelayTime(20.0f);
    const unsigned before = _mm_getcsr();
    const unsigned callers =
        (before & ~(simd::CFlushSubnormals::kFlushToZero | simd::CFlushSubnormals::kSubnormalsAreZero)) |
        0x6000u;
    std::vector<float> a(1024, 0.5f), b(1024, -0.5f), outA(1024), outB(1024);
    float* ip[2] = {a.data(), b.data()};
    float* op[2] = {outA.data(), outB.data()};
    _mm_setcsr(callers);
    core.process(ip, op, 1024);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(before);
    EXPECT_EQ(after, callers);
    std::fill(a.begin(), a.end(), 0.0f);
    std::fill(b.begin(), b.end(), 0.0f);
    // 0.968 per 20 ms pass reaches 2^-126 after about a minute.
    for (int block = 0; block < 48000 * 90 / 1024; ++block)
        core.process(ip, op, 1024);
    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_EQ(outA[i], 0.0f) << i;
        ASSERT_EQ(outB[i], 0.0f) << i;
    }
}
#endif
