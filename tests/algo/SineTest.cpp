#include "algo/Sine.h"
#include "algo/CLfo.h"
#include "algo/Simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
std::int32_t bitsOf(float x)
{
    std::int32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Distance in units in the last place from the correctly rounded sine, taken from
// the long double sine (64-bit mantissa) rounded once to float.
int ulpsFromCorrectlyRounded(float x)
{
    const float correct = static_cast<float>(sinl(static_cast<long double>(x)));
    const long long d = static_cast<long long>(bitsOf(sine::sine(x))) - bitsOf(correct);
    return static_cast<int>(d < 0 ? (-d > 1000 ? 1000 : -d) : (d > 1000 ? 1000 : d));
}

struct Tally
{
    long long count = 0;
    long long exact = 0;
    int worst = 0;
    void add(int ulps)
    {
        ++count;
        exact += ulps == 0;
        worst = ulps > worst ? ulps : worst;
    }
};
} // namespace

TEST(Sine, WithinOneUlpOfTheCorrectlyRoundedSineOverAllMagnitudes)
{
    // Every 4099th float from 0 to infinity (both signs by symmetry of the bits).
    Tally tally;
    for (std::uint32_t b = 0; b < 0x7F800000u; b += 4099u)
    {
        float x;
        std::memcpy(&x, &b, sizeof x);
        tally.add(ulpsFromCorrectlyRounded(x));
        tally.add(ulpsFromCorrectlyRounded(-x));
    }
    EXPECT_LE(tally.worst, 1);
    EXPECT_GT(tally.exact, tally.count * 9999 / 10000) << tally.exact << " of " << tally.count;
}

TEST(Sine, WithinOneUlpOverTheOscillatorsArguments)
{
    // Arguments k x omega for rates around the useful range, with the sine counter
    // over its whole run up to the restart after about 2^30 samples, and beyond.
    Tally tally;
    for (float rate : {0.01f, 0.15f, 0.2f, 1.0f, 5.0f, 10.0f, 20.0f})
        for (int sampleRate : {44100, 48000, 96000})
        {
            const float omega = (6.2831855f / static_cast<float>(sampleRate)) * rate;
            for (long long k = -(1ll << 31); k < (1ll << 31); k += 104729)
                tally.add(ulpsFromCorrectlyRounded(static_cast<float>(static_cast<int>(k)) * omega));
        }
    EXPECT_LE(tally.worst, 1);
    EXPECT_GT(tally.exact, tally.count * 9999 / 10000) << tally.exact << " of " << tally.count;
}

TEST(Sine, NamedValues)
{
    EXPECT_EQ(sine::sine(0.0f), 0.0f);
    EXPECT_TRUE(std::signbit(sine::sine(-0.0f)));
    EXPECT_EQ(sine::sine(1.5707964f), 1.0f);
    EXPECT_EQ(sine::sine(-1.5707964f), -1.0f);
    EXPECT_TRUE(std::isnan(sine::sine(NAN)));
    EXPECT_TRUE(std::isnan(sine::sine(INFINITY)));
}

TEST(Sine, VectorRunMatchesTheScalarSineBitForBit)
{
    if (!simd::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    // Awkward lengths, starts around the restart and the int range, and omegas that
    // push some lanes beyond the vector reduction's range.
    for (int n : {0, 1, 3, 7, 8, 33, 47, 1024, 4095})
        for (int k0 : {0, -5, 12345, (1 << 30) - 2000, -(1 << 30), 2147483647 - 5000})
            for (float omega : {2.1368e-5f, 1.4e-3f, 0.9f, 3.0f})
            {
                std::vector<float> vec(n + 1, -7.0f), ref(n + 1, -7.0f);
                CLfo::sineRunAvx2(vec.data(), n, k0, omega, 3.5f);
                for (int j = 0; j < n; ++j)
                    ref[j] = sine::sine(static_cast<float>(k0 + j) * omega) * 3.5f;
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ(bitsOf(vec[j]), bitsOf(ref[j]))
                        << "n " << n << " k0 " << k0 << " omega " << omega;
                EXPECT_EQ(vec[n], -7.0f);
            }
}

TEST(Sine, Avx2RunOfSeveralVectorsMatchesTheScalarSineOverAwkwardSizes)
{
    if (!simd::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    // Four vectors at a time, then one, then single values: lengths around each
    // step and around the polynomial's groups of 16 to 128; runs across zero (k = 0
    // in a first or last lane too), a start from which omega 3 leaves the
    // reduction's range part-way; zero, negative, subnormal and NaN omegas, and
    // omegas for each kind of polynomial group. From k0 147000, the first omega
    // crosses pi inside the first group of 32, whose quotients then differ
    // (elsewhere most groups share one). With and without fused multiply-adds.
    for (bool fma : {true, false})
    {
        simd::setFmaAllowed(fma);
        for (int n : {0,  1,  3,  7,   8,   9,   15,  16,  17,  31,   32,   33,
                      39, 63, 65, 127, 128, 129, 255, 257, 511, 1023, 1024, 1025})
            for (int k0 : {0, -1, -7, -16, -20, -31, -32, -1023, -1024, 7, 147000, 22369000, -(1 << 30),
                           2147483647 - 1100})
                for (float omega :
                     {2.1368e-5f, 5e-5f, -9e-5f, 1.5e-4f, -5e-4f, -1.4e-3f, 3.0f, 0.0f, -0.0f, 1e-40f, NAN})
                {
                    std::vector<float> vec(n + 1, -7.0f), ref(n + 1, -7.0f);
                    CLfo::sineRunAvx2(vec.data(), n, k0, omega, -2.5f);
                    for (int j = 0; j < n; ++j)
                        ref[j] = sine::sine(static_cast<float>(k0 + j) * omega) * -2.5f;
                    for (int j = 0; j < n; ++j)
                        ASSERT_EQ(bitsOf(vec[j]), bitsOf(ref[j])) << "fma " << fma << " n " << n << " k0 "
                                                                  << k0 << " omega " << omega << " j " << j;
                    EXPECT_EQ(vec[n], -7.0f);
                }
    }
    simd::setFmaAllowed(true);
}

TEST(Sine, Avx2LongRunsMatchTheScalarSineAtEveryRate)
{
    if (!simd::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    // Long runs, where most groups of arguments take the short polynomial around
    // their middle one and only values whose float rounding it cannot settle take
    // the full sine: rates over the knob's range and beyond at the usual sample
    // rates (both polynomial degrees, and omegas past their reach), starts where
    // float(k) is exact and where it rounds (the arguments then come in steps),
    // across 2^24, 2^25 and 2^26 inside a group, where it rounds more coarsely,
    // and backwards (negative k), from beyond -2^24. The last six omegas put the
    // ends of the groups just inside the reach of each group length (128 to 16)
    // and degree, where the polynomial is furthest from the full sine and, without
    // the check of its rounding, gives other floats.
    constexpr int n = 1 << 18;
    std::vector<float> vec(n), ref(n);
    std::vector<float> omegas;
    for (float rate : {0.02f, 0.15f, 0.7f, 1.6f, 4.0f, 10.0f, 30.0f})
        for (int sampleRate : {22050, 48000, 96000})
            omegas.push_back((6.2831855f / static_cast<float>(sampleRate)) * rate);
    for (float half : {66.0f, 64.0f, 32.0f, 16.0f, 8.0f})
        omegas.push_back(2.09e-3f / half);
    omegas.push_back(2.89e-2f / 32.0f);
    // With fused multiply-adds the slow groups go in single-precision pairs; the
    // same runs without them take the double-precision polynomial.
    for (bool fma : {true, false})
    {
        simd::setFmaAllowed(fma);
        for (float omega : omegas)
            for (int k0 : {1, 3000000, (1 << 24) - n / 2 - 300, 20000000, (1 << 25) - n / 2 - 300,
                           (1 << 26) - n / 2 - 300, (1 << 30) - n, -n - 5, -(1 << 24) - n / 2 - 300})
            {
                CLfo::sineRunAvx2(vec.data(), n, k0, omega, 0.75f);
                for (int j = 0; j < n; ++j)
                    ref[j] = sine::sine(static_cast<float>(k0 + j) * omega) * 0.75f;
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ(bitsOf(vec[j]), bitsOf(ref[j]))
                        << "fma " << fma << " omega " << omega << " k0 " << k0 << " j " << j;
            }
    }
    simd::setFmaAllowed(true);
}

TEST(Sine, VectorTriangleMatchesTheScalarCurve)
{
    if (!simd::useAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    struct Case
    {
        int position, offset, T;
    };
    // Runs over the peak, the position's wrap and the counter's wrap, odd periods
    // (an odd peak), periods shorter than a vector, and offsets outside the period.
    for (const Case& c :
         {Case{0, 0, 220500}, Case{220400, 55125, 220500}, Case{5, 200, 1024}, Case{1023, 1024, 1024},
          Case{100, 0, 2048}, Case{511, 512, 1024}, Case{1000, 300, 1023}, Case{2047, 1, 2048}, Case{3, 5, 7},
          Case{6, 0, 7}, Case{0, 0, 1}, Case{1, 0, 2}, Case{0, -3, 1024}, Case{5, 1100, 2048}})
        for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 33, 47, 511, 1023, 1024, 1025})
        {
            if (n > c.T)
                continue;
            const float slope = (104.0f * 2.0f) / static_cast<float>(c.T);
            std::vector<float> vec(n), ref(n);
            CLfo::triangleRunAvx2(vec.data(), n, c.position, c.offset, c.T, c.T / 2, slope);
            simd::setAvx2Allowed(false);
            CLfo::triangleRun(ref.data(), n, c.position, c.offset, c.T, c.T / 2, slope);
            simd::setAvx2Allowed(true);
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(bitsOf(vec[j]), bitsOf(ref[j]))
                    << c.position << " " << c.offset << " " << c.T << " j " << j;
        }
}

TEST(Sine, SlowSweepsTakeTheFloatPairsWhereFusedMultiplyAddsRun)
{
    if (!simd::useAvx2Fma())
        GTEST_SKIP() << "no AVX2 with fused multiply-adds on this processor";
    // The oscillator's steps at 48 kHz: the float pairs (which AVX-512 processors
    // take instead of their own full sine) up to about half a hertz.
    auto step = [](float hz) { return 6.2831855f / 48000.0f * hz; };
    for (float hz : {0.01f, 0.2f, 0.45f})
        EXPECT_TRUE(CLfo::sineRunAvx2TakesFloatPairs(step(hz))) << hz << " Hz";
    for (float hz : {0.6f, 2.0f, 10.0f})
        EXPECT_FALSE(CLfo::sineRunAvx2TakesFloatPairs(step(hz))) << hz << " Hz";
    EXPECT_TRUE(CLfo::sineRunAvx2TakesFloatPairs(-step(0.2f)));
    simd::setFmaAllowed(false);
    EXPECT_FALSE(CLfo::sineRunAvx2TakesFloatPairs(step(0.2f)));
    simd::setFmaAllowed(true);
}

TEST(Sine, Avx512RunMatchesTheScalarSineBitForBit)
{
    if (!simd::useAvx512())
        GTEST_SKIP() << "no AVX-512 (F, DQ, BW, VL) on this processor";
    // Sixteen lanes at a time, the rest by eight and one; omegas and starts as for
    // AVX2, and a start from which a long run with omega 3 leaves the reduction's
    // range (2^26) part-way, with the largest quotients by pi before it.
    for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 33, 511, 1023, 1024, 1025})
        for (int k0 : {0, -5, 12345, 22369000, (1 << 30) - 2000, -(1 << 30), 2147483647 - 5000})
            for (float omega : {2.1368e-5f, 1.4e-3f, 0.9f, 3.0f})
            {
                std::vector<float> vec(n + 1, -7.0f), ref(n + 1, -7.0f);
                CLfo::sineRunAvx512(vec.data(), n, k0, omega, 3.5f);
                for (int j = 0; j < n; ++j)
                    ref[j] = sine::sine(static_cast<float>(k0 + j) * omega) * 3.5f;
                for (int j = 0; j < n; ++j)
                    ASSERT_EQ(bitsOf(vec[j]), bitsOf(ref[j]))
                        << "n " << n << " k0 " << k0 << " omega " << omega << " j " << j;
                EXPECT_EQ(vec[n], -7.0f);
            }
}

TEST(Sine, Avx512TriangleMatchesTheScalarCurve)
{
    if (!simd::useAvx512())
        GTEST_SKIP() << "no AVX-512 (F, DQ, BW, VL) on this processor";
    struct Case
    {
        int position, offset, T;
    };
    // Wraps of the position and of k inside a run, both sides of the peak.
    for (const Case& c : {Case{0, 0, 220500}, Case{220400, 55125, 220500}, Case{5, 200, 1025},
                          Case{1023, 1024, 1025}, Case{100, 0, 2048}, Case{1500, 1999, 2000}})
        for (int n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 33, 511, 1023, 1024, 1025})
        {
            if (n > c.T)
                continue;
            const float slope = (104.0f * 2.0f) / static_cast<float>(c.T);
            std::vector<float> vec(n + 1, -7.0f), ref(n + 1, -7.0f);
            CLfo::triangleRunAvx512(vec.data(), n, c.position, c.offset, c.T, c.T / 2, slope);
            simd::setAvx2Allowed(false);
            CLfo::triangleRun(ref.data(), n, c.position, c.offset, c.T, c.T / 2, slope);
            simd::setAvx2Allowed(true);
            for (int j = 0; j <= n; ++j)
                ASSERT_EQ(bitsOf(vec[j]), bitsOf(ref[j]))
                    << c.position << " " << c.offset << " " << c.T << " j " << j;
        }
}
