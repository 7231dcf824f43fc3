// The oscillator's sine run: the same floats as sine::sine, from its double-precision
// steps lane by lane, or, where the arguments lie close together, from a short
// polynomial whose float is kept only where it is sure to be the same.
#include "algo/CLfo.h"
#include "algo/Simd.h"
#include "algo/Sine.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#if ZARVEX_HAVE_AVX2_PATH
#include <immintrin.h>

namespace
{
// Vectors whose sines advance together in the software pipeline: two measured
// faster than one or four (with four, the temporaries no longer fit the registers).
constexpr int kPipelined = 2;

// out[l] = sine((k + l) x omega) x A for l < 8 x Vectors, every argument inside the
// reduction's range (and none zero unless MayBeZero). Several vectors at once: each
// sine is a long chain of dependent steps, and the processor overlaps independent
// chains. quotient: the one quotient of every argument by pi, when known.
template <int Vectors, bool MayBeZero>
ZARVEX_TARGET_AVX2 __attribute__((always_inline)) inline void
consecutiveSines(float* out, int k, __m256 vOmega, __m256 vA, const sine::Quotient* quotient = nullptr)
{
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256d d[2 * Vectors];
    for (int v = 0; v < Vectors; ++v)
    {
        const __m256i kv = _mm256_add_epi32(_mm256_set1_epi32(k + 8 * v), step);
        const __m256 arg = _mm256_mul_ps(_mm256_cvtepi32_ps(kv), vOmega);
        d[2 * v] = _mm256_cvtps_pd(_mm256_castps256_ps128(arg));
        d[2 * v + 1] = _mm256_cvtps_pd(_mm256_extractf128_ps(arg, 1));
    }
    if (quotient != nullptr)
        sine::pipelinedSinesOfQuotient<2 * Vectors, (kPipelined < 2 * Vectors ? kPipelined : 2 * Vectors)>(
            d, *quotient);
    else
        for (int h = 0; h < 2 * Vectors; ++h)
            d[h] = sine::reducedSineSteps<MayBeZero>(d[h]);
    for (int v = 0; v < Vectors; ++v)
    {
        const __m128 sLo = _mm256_cvtpd_ps(d[2 * v]);
        const __m128 sHi = _mm256_cvtpd_ps(d[2 * v + 1]);
        const __m256 s = _mm256_insertf128_ps(_mm256_castps128_ps256(sLo), sHi, 1);
        _mm256_storeu_ps(out + 8 * v, _mm256_mul_ps(s, vA));
    }
}

// Arguments per Taylor base, the base at the middle one: the longer group where the
// arguments advance slowly enough (the group's reach is checked in any case).
constexpr int kTaylorGroup = 64;
constexpr int kLongTaylorGroup = 128;
// The float pairs' shortest group: their polynomial then reaches about 1.6 Hz at
// 48 kHz (the double-precision one takes faster sweeps, at more cost a value).
constexpr int kShortTaylorGroup = 16;
// The longest group whose ends lie within the degree-3 polynomial's reach of its
// middle at step omega, the arguments' rounding (a float's spacing at the run's
// largest argument magnitude) allowed for: for the float pairs down to
// kShortTaylorGroup, else down to 64; 64 where none fits (the double-precision
// polynomial of degree 5 reaches further). Each group's reach is checked in any case.
int taylorGroupLength(float omega, bool floatPairs, double largestArgument)
{
    int exponent = 0;
    std::frexp(largestArgument, &exponent);
    const double spacing = std::ldexp(1.0, exponent - 24);
    for (int group = kLongTaylorGroup; group >= (floatPairs ? kShortTaylorGroup : kTaylorGroup); group /= 2)
        if (std::fabs(omega) * (group / 2) + spacing <= sine::kTaylorReach3)
            return group;
    return kTaylorGroup;
}

// The lanes of out (eight values from k on) whose bits in sure are clear, from the
// full sine; out of line, as it is seldom needed.
ZARVEX_TARGET_AVX2 __attribute__((noinline, cold)) void sureSines(float* out, int sure, int k, float omega,
                                                                  float A)
{
    for (int l = 0; l < 8; ++l)
        if ((sure & (1 << l)) == 0)
            out[l] = sine::sine(static_cast<float>(k + l) * omega) * A;
}

// Lanes where c rounds to the same float as every value within kTaylorBound of it:
// the float rounding midpoint in c's float interval (the double with c's sign,
// exponent and float mantissa, and the highest of the bits below set) lies further
// away than the bound. That leaves out every |c| below 2^-13, whose intervals are
// too short; from there on, the next midpoints and, at a power of two, the
// midpoint below it (half as far) are at least the bound away too.
ZARVEX_TARGET_AVX2 inline __m256d roundingIsSure(__m256d c)
{
    const __m256d below = _mm256_castsi256_pd(_mm256_set1_epi64x((1ll << 29) - 1));
    const __m256d half = _mm256_castsi256_pd(_mm256_set1_epi64x(1ll << 28));
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d midpoint = _mm256_or_pd(_mm256_andnot_pd(below, c), half);
    const __m256d distance = _mm256_and_pd(_mm256_sub_pd(c, midpoint), magnitude);
    return _mm256_cmp_pd(distance, _mm256_set1_pd(sine::kTaylorBound), _CMP_GT_OQ);
}

// out[l] = sine((k + l) x omega) x A for l < 16, from the Taylor polynomial of the
// sine around base where its rounding to float is sure (so reducedSine's value,
// within kTaylorBound of it, rounds to the same float); elsewhere (well under one
// value in a thousand, more near the zeros) from the full sine.
template <int Degree>
ZARVEX_TARGET_AVX2 __attribute__((always_inline)) inline void
taylorSines(float* out, int k, float omega, __m256 vOmega, __m256 vA, __m256d vBase,
            const sine::TaylorBase& t)
{
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256d c[4];
#pragma GCC unroll 2
    for (int v = 0; v < 2; ++v)
    {
        const __m256i kv = _mm256_add_epi32(_mm256_set1_epi32(k + 8 * v), step);
        const __m256 arg = _mm256_mul_ps(_mm256_cvtepi32_ps(kv), vOmega);
        c[2 * v] = _mm256_sub_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(arg)), vBase);
        c[2 * v + 1] = _mm256_sub_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(arg, 1)), vBase);
    }
#pragma GCC unroll 4
    for (int h = 0; h < 4; ++h)
        c[h] = sine::taylorSine<Degree>(c[h], t);
#pragma GCC unroll 2
    for (int v = 0; v < 2; ++v)
    {
        const __m128 lo = _mm256_cvtpd_ps(c[2 * v]);
        const __m128 hi = _mm256_cvtpd_ps(c[2 * v + 1]);
        const __m256 s = _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1);
        float* const o = out + 8 * v;
        _mm256_storeu_ps(o, _mm256_mul_ps(s, vA));
        const int sure = _mm256_movemask_pd(roundingIsSure(c[2 * v])) |
                         (_mm256_movemask_pd(roundingIsSure(c[2 * v + 1])) << 4);
        if (__builtin_expect(sure != 0xFF, 0))
            sureSines(o, sure, k + 8 * v, omega, _mm256_cvtss_f32(vA));
    }
}

// The Taylor polynomial of degree 3 in single-precision pairs: each value is a float
// s1 and a remainder r (s1 + r is the polynomial's value, up to roundings), eight
// lanes to a vector instead of four. For a group whose base b and sin b are at least
// twice the group's reach from zero (and sin b at least 2^-10, so that the sum's
// larger part comes first whatever the reach):
// - d = x - b is exact (x lies within half of b of b);
// - cos b x d is split exactly into p + pe (a fused multiply-add gives pe);
// - sin b + p is summed exactly into s1 + e1, and r is e1 and the small terms;
// - the small terms' roundings add below 2^-40.5 (the d^2 term's three roundings
//   below 2^-41.2 of it), the truncation is below 2^-40, and sin b's and
//   reducedSine's own errors below 2^-43.9 each:
// so s1 + r is within 2^-39.1 of reducedSine's value, and the float of s1 + r is
// its float too whenever s1 + r less and plus kFloatTaylorBound, four times that,
// round to the same float (r less and plus the bound round by under 2^-42).
constexpr float kFloatTaylorBound = 0x1p-37f;
// Vectors whose steps are interleaved (fewer in a group of fewer vectors).
constexpr int kFloatTaylorPipelined = 4;

// Up to kGroupBatch Taylor groups of one length, side by side: per group its base
// (the middle argument), its reach (the further of its ends from the base), the
// base's sine and cosine, and the float pairs' constants (b the base as a float,
// sin b and cos b as pairs of floats, the next two coefficients as floats); bit g
// of floatPairs says whether the float pairs may take group g.
constexpr int kGroupBatch = 32;
struct GroupBatch
{
    alignas(32) double base[kGroupBatch];
    alignas(32) double reach[kGroupBatch];
    alignas(32) double sine[kGroupBatch];
    alignas(32) double cosine[kGroupBatch];
    alignas(32) float b[kGroupBatch];
    alignas(32) float sHi[kGroupBatch];
    alignas(32) float sLo[kGroupBatch];
    alignas(32) float cHi[kGroupBatch];
    alignas(32) float cLo[kGroupBatch];
    alignas(32) float t2[kGroupBatch];
    alignas(32) float t3[kGroupBatch];
    std::uint32_t floatPairs;
};
static_assert(kGroupBatch <= 32, "a bit of floatPairs per group");

// batch for count groups of length group (a power of two) from k on, eight at a
// time: each group's arguments float(k) x omega at its ends and middle, their
// distances in double precision, the middle's reducedSine and reducedCosine, and
// the first four of sine::taylorBase's terms rounded to floats. The lanes past count are
// computed and never read.
ZARVEX_TARGET_AVX2 void setUpGroups(GroupBatch& batch, int count, int group, int k, float omega)
{
    const __m256 vOmega = _mm256_set1_ps(omega);
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i shift = _mm_cvtsi32_si128(__builtin_ctz(static_cast<unsigned>(group)));
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d reach3 = _mm256_set1_pd(sine::kTaylorReach3);
    const __m256d smallest = _mm256_set1_pd(0x1p-10);
    std::uint32_t floatPairs = 0;
    for (int g = 0; g < count; g += 8)
    {
        const __m256i first = _mm256_add_epi32(
            _mm256_set1_epi32(k), _mm256_sll_epi32(_mm256_add_epi32(_mm256_set1_epi32(g), step), shift));
        const __m256 xFirst = _mm256_mul_ps(_mm256_cvtepi32_ps(first), vOmega);
        const __m256 xMiddle =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(first, _mm256_set1_epi32(group / 2))), vOmega);
        const __m256 xLast =
            _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(first, _mm256_set1_epi32(group - 1))), vOmega);
        _mm256_store_ps(batch.b + g, xMiddle);
        for (int h = 0; h < 2; ++h)
        {
            const int e = g + 4 * h;
            const __m128 mid = h == 0 ? _mm256_castps256_ps128(xMiddle) : _mm256_extractf128_ps(xMiddle, 1);
            const __m128 lo = h == 0 ? _mm256_castps256_ps128(xFirst) : _mm256_extractf128_ps(xFirst, 1);
            const __m128 hi = h == 0 ? _mm256_castps256_ps128(xLast) : _mm256_extractf128_ps(xLast, 1);
            const __m256d base = _mm256_cvtps_pd(mid);
            const __m256d before = _mm256_and_pd(_mm256_sub_pd(base, _mm256_cvtps_pd(lo)), magnitude);
            const __m256d after = _mm256_and_pd(_mm256_sub_pd(_mm256_cvtps_pd(hi), base), magnitude);
            // before > after ? before : after, as for one group.
            const __m256d reach = _mm256_max_pd(before, after);
            const __m256d s = sine::reducedSine(base);
            const __m256d c = sine::reducedCosine(base);
            _mm256_store_pd(batch.base + e, base);
            _mm256_store_pd(batch.reach + e, reach);
            _mm256_store_pd(batch.sine + e, s);
            _mm256_store_pd(batch.cosine + e, c);
            // reach <= kTaylorReach3, |b| >= 2 reach, |sin b| >= 2 reach and >= 2^-10.
            const __m256d twice = _mm256_add_pd(reach, reach);
            const __m256d sMagnitude = _mm256_and_pd(s, magnitude);
            const __m256d fits =
                _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(reach, reach3, _CMP_LE_OQ),
                                            _mm256_cmp_pd(_mm256_and_pd(base, magnitude), twice, _CMP_GE_OQ)),
                              _mm256_and_pd(_mm256_cmp_pd(sMagnitude, twice, _CMP_GE_OQ),
                                            _mm256_cmp_pd(sMagnitude, smallest, _CMP_GE_OQ)));
            floatPairs |= static_cast<std::uint32_t>(_mm256_movemask_pd(fits)) << e;
            const __m128 sHi = _mm256_cvtpd_ps(s);
            const __m128 cHi = _mm256_cvtpd_ps(c);
            _mm_store_ps(batch.sHi + e, sHi);
            _mm_store_ps(batch.sLo + e, _mm256_cvtpd_ps(_mm256_sub_pd(s, _mm256_cvtps_pd(sHi))));
            _mm_store_ps(batch.cHi + e, cHi);
            _mm_store_ps(batch.cLo + e, _mm256_cvtpd_ps(_mm256_sub_pd(c, _mm256_cvtps_pd(cHi))));
            // Plain lanes: a template argument drops the intrinsic type's may-alias attribute.
            typedef double Doubles __attribute__((vector_size(32)));
            const sine::TaylorTerms<Doubles> t = sine::taylorBase((Doubles)s, (Doubles)c);
            _mm_store_ps(batch.t2 + e, _mm256_cvtpd_ps((__m256d)t.t2));
            _mm_store_ps(batch.t3 + e, _mm256_cvtpd_ps((__m256d)t.t3));
        }
    }
    batch.floatPairs = count < kGroupBatch ? floatPairs & ((1u << count) - 1u) : floatPairs;
}

// out[l] = sine((k + l) x omega) x A for l < groups x G, group after group from the
// float pairs around the base of group first + g of f where the float is sure,
// elsewhere from the full sine. One call for a run of groups: the constants that
// stay are set once, and each group's own are read from the batch. Counted: every k of
// the groups lies in [-2^24, 2^26], where float(k) counts on exactly by adding 8
// (below 2^24 every k is a float; above, the floats lie 2, then 4 apart, and
// float(k) - k depends on k modulo 4, then 8, which adding 8 keeps; where k + 8
// enters the wider spacing, float(k) + 8 is its nearest multiple of 4, or at a tie
// is k + 8 itself, rounded alike); else the integers count on, and each vector
// converts its own.
template <bool Counted, int G>
ZARVEX_TARGET_AVX2_FMA __attribute__((noinline)) void
floatTaylorGroups(float* out, int groups, int k, float omega, float A, const GroupBatch& f, int first)
{
    constexpr int P = G / 8 < kFloatTaylorPipelined ? G / 8 : kFloatTaylorPipelined;
    static_assert(G % (8 * P) == 0, "whole passes per group");
    const __m256 vOmega = _mm256_set1_ps(omega);
    const __m256 vA = _mm256_set1_ps(A);
    const __m256 bound = _mm256_set1_ps(kFloatTaylorBound);
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 eight = _mm256_set1_ps(8.0f);
    __m256i kv = _mm256_add_epi32(_mm256_set1_epi32(k), step);
    __m256 kf = _mm256_cvtepi32_ps(kv);
    for (int g = 0; g < groups; ++g)
    {
        const int e = first + g;
        const __m256 b = _mm256_broadcast_ss(f.b + e);
        const __m256 sHi = _mm256_broadcast_ss(f.sHi + e);
        const __m256 sLo = _mm256_broadcast_ss(f.sLo + e);
        const __m256 cHi = _mm256_broadcast_ss(f.cHi + e);
        const __m256 cLo = _mm256_broadcast_ss(f.cLo + e);
        const __m256 t2 = _mm256_broadcast_ss(f.t2 + e);
        const __m256 t3 = _mm256_broadcast_ss(f.t3 + e);
        float* const o = out + G * g;
        const int kg = k + G * g;
        for (int j = 0; j < G; j += 8 * P)
        {
            // P vectors' values, then their checks: the vectors' chains of dependent
            // steps side by side.
            __m256 s1[P], r[P];
#pragma GCC unroll 4
            for (int h = 0; h < P; ++h)
            {
                __m256 x;
                if constexpr (Counted)
                {
                    x = _mm256_mul_ps(kf, vOmega);
                    kf = _mm256_add_ps(kf, eight);
                }
                else
                {
                    x = _mm256_mul_ps(_mm256_cvtepi32_ps(kv), vOmega);
                    kv = _mm256_add_epi32(kv, _mm256_set1_epi32(8));
                }
                const __m256 d = _mm256_sub_ps(x, b);
                const __m256 p = _mm256_mul_ps(cHi, d);
                const __m256 pe = _mm256_fmsub_ps(cHi, d, p);
                s1[h] = _mm256_add_ps(sHi, p);
                const __m256 e1 = _mm256_sub_ps(p, _mm256_sub_ps(s1[h], sHi));
                const __m256 low = _mm256_add_ps(_mm256_fmadd_ps(cLo, d, pe), sLo);
                const __m256 small = _mm256_fmadd_ps(_mm256_mul_ps(d, d), _mm256_fmadd_ps(t3, d, t2), low);
                r[h] = _mm256_add_ps(e1, small);
            }
#pragma GCC unroll 4
            for (int h = 0; h < P; ++h)
            {
                // s1 + r less and plus the bound round to the same float: so does
                // everything between them (rounding is monotonic), the full sine's
                // among them; that float is the one stored.
                const __m256 low = _mm256_add_ps(s1[h], _mm256_sub_ps(r[h], bound));
                const __m256 high = _mm256_add_ps(s1[h], _mm256_add_ps(r[h], bound));
                _mm256_storeu_ps(o + j + 8 * h, _mm256_mul_ps(low, vA));
                const int sure = _mm256_movemask_ps(_mm256_castsi256_ps(
                    _mm256_cmpeq_epi32(_mm256_castps_si256(low), _mm256_castps_si256(high))));
                if (__builtin_expect(sure != 0xFF, 0))
                    sureSines(o + j + 8 * h, sure, kg + j + 8 * h, omega, A);
            }
        }
    }
}

// floatTaylorGroups for groups of length group (one of taylorGroupLength's).
template <bool Counted>
ZARVEX_TARGET_AVX2 void floatTaylorRun(float* out, int groups, int group, int k, float omega, float A,
                                       const GroupBatch& f, int first)
{
    static_assert(kShortTaylorGroup == kTaylorGroup / 4, "the group lengths taken");
    switch (group)
    {
    case kLongTaylorGroup:
        floatTaylorGroups<Counted, kLongTaylorGroup>(out, groups, k, omega, A, f, first);
        break;
    case kTaylorGroup:
        floatTaylorGroups<Counted, kTaylorGroup>(out, groups, k, omega, A, f, first);
        break;
    case kTaylorGroup / 2:
        floatTaylorGroups<Counted, kTaylorGroup / 2>(out, groups, k, omega, A, f, first);
        break;
    default:
        floatTaylorGroups<Counted, kShortTaylorGroup>(out, groups, k, omega, A, f, first);
        break;
    }
}

// The whole vectors of a run whose arguments all lie inside the reduction's range;
// returns how many values it wrote. A function of its own, so that its constants
// stay in registers.
template <bool MayBeZero>
ZARVEX_TARGET_AVX2 __attribute__((noinline)) int sinesInRange(float* out, int n, int k0, float omega, float A)
{
    const __m256 vOmega = _mm256_set1_ps(omega);
    const __m256 vA = _mm256_set1_ps(A);
    // The argument at k0 + j (in long long, as k0 + n may lie just beyond the int range).
    auto argumentAt = [k0, omega](long long j)
    { return static_cast<double>(static_cast<float>(k0 + j) * omega); };
    // The shifted quotient of the argument at k0 + j: each group computes only the one
    // just after its end, the next group's first.
    auto quotientAt = [&argumentAt](long long j) { return sine::shiftedQuotient(argumentAt(j)); };
    int j = 0;
    if constexpr (!MayBeZero)
    {
        // Groups whose arguments lie close enough to the middle one for a Taylor
        // polynomial (the arguments grow or fall with k, so the ends are the furthest).
        const bool useFloatPairs = simd::useAvx2Fma();
        const double firstArgument = std::fabs(argumentAt(0));
        const double lastArgument = std::fabs(argumentAt(n - 1));
        const int group = taylorGroupLength(omega, useFloatPairs,
                                            firstArgument > lastArgument ? firstArgument : lastArgument);
        bool taylor = true;
        while (taylor && j + group <= n)
        {
            const int count = (n - j) / group < kGroupBatch ? (n - j) / group : kGroupBatch;
            GroupBatch batch;
            setUpGroups(batch, count, group, k0 + j, omega);
            const std::uint32_t floatPairs = useFloatPairs ? batch.floatPairs : 0;
            int g = 0;
            while (g < count)
            {
                // The groups from g on that the float pairs can take, in one run.
                int e = g;
                while (e < count && (floatPairs >> e & 1u) != 0)
                    ++e;
                if (e > g)
                {
                    const int values = group * (e - g);
                    if (k0 + j >= -(1 << 24) && static_cast<long long>(k0) + j + values <= (1 << 26))
                        floatTaylorRun<true>(out + j, e - g, group, k0 + j, omega, A, batch, g);
                    else
                        floatTaylorRun<false>(out + j, e - g, group, k0 + j, omega, A, batch, g);
                    j += values;
                    g = e;
                    continue;
                }
                // Group g by the double-precision polynomial, where its reach allows.
                const double reach = batch.reach[g];
                if (!(reach <= sine::kTaylorReach5))
                {
                    taylor = false;
                    break;
                }
                const sine::TaylorBase t = sine::taylorBase(batch.sine[g], batch.cosine[g]);
                const __m256d vBase = _mm256_set1_pd(batch.base[g]);
                if (reach <= sine::kTaylorReach3)
                    for (int i = 0; i < group; i += 16)
                        taylorSines<3>(out + j + i, k0 + j + i, omega, vOmega, vA, vBase, t);
                else
                    for (int i = 0; i < group; i += 16)
                        taylorSines<5>(out + j + i, k0 + j + i, omega, vOmega, vA, vBase, t);
                j += group;
                ++g;
            }
        }
    }
    double next = MayBeZero ? 0.0 : quotientAt(j);
    for (; j + 32 <= n; j += 32)
    {
        if constexpr (!MayBeZero)
        {
            // The arguments, and so their quotients by pi, grow (or fall) with k: when
            // the first and the one after the last have the same quotient, so have all
            // between, and its products with pi are computed once (about one group in
            // a few thousand at the oscillator's rates straddles a multiple of pi).
            const double first = next;
            next = quotientAt(j + 32);
            if (first == next)
            {
                const sine::Quotient q = sine::quotientOf(first);
                consecutiveSines<4, false>(out + j, k0 + j, vOmega, vA, &q);
                continue;
            }
        }
        consecutiveSines<4, MayBeZero>(out + j, k0 + j, vOmega, vA);
    }
    for (; j + 8 <= n; j += 8)
        consecutiveSines<1, MayBeZero>(out + j, k0 + j, vOmega, vA);
    return j;
}
} // namespace

bool CLfo::sineRunAvx2TakesFloatPairs(float omega)
{
    return simd::useAvx2Fma() && std::fabs(omega) * (kTaylorGroup / 2 + 2) <= sine::kTaylorReach3;
}

ZARVEX_TARGET_AVX2 void CLfo::sineRunAvx2(float* out, int n, int k0, float omega, float A)
{
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 vOmega = _mm256_set1_ps(omega);
    const __m256 vA = _mm256_set1_ps(A);
    const __m256d limit = _mm256_set1_pd(sine::kReducedLimit);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    int j = 0;
    // |float(k) x omega| grows with |k|, so the largest argument is at one of the
    // run's ends: when both are inside the reduction's range, every lane is.
    const double first = std::fabs(static_cast<double>(static_cast<float>(k0) * omega));
    const double last = std::fabs(static_cast<double>(static_cast<float>(k0 + (n > 0 ? n - 1 : 0)) * omega));
    if (first <= sine::kReducedLimit && last <= sine::kReducedLimit)
    {
        // No argument is zero when k = 0 is not in the run and |omega| is a normal
        // float: |float(k) x omega| >= |omega| for every other k.
        const bool zeroFree = std::fabs(omega) >= FLT_MIN && (k0 > 0 || k0 + n <= 0);
        j = zeroFree ? sinesInRange<false>(out, n, k0, omega, A) : sinesInRange<true>(out, n, k0, omega, A);
    }
    for (; j + 8 <= n; j += 8)
    {
        const __m256i k = _mm256_add_epi32(_mm256_set1_epi32(k0 + j), step);
        const __m256 arg = _mm256_mul_ps(_mm256_cvtepi32_ps(k), vOmega);
        const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(arg));
        const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(arg, 1));
        const __m256d inLo = _mm256_cmp_pd(_mm256_and_pd(lo, absMask), limit, _CMP_LE_OQ);
        const __m256d inHi = _mm256_cmp_pd(_mm256_and_pd(hi, absMask), limit, _CMP_LE_OQ);
        if (_mm256_movemask_pd(_mm256_and_pd(inLo, inHi)) != 0xF)
        {
            // A lane beyond the reduction's range: the scalar sine for all eight.
            alignas(32) float a[8];
            _mm256_store_ps(a, arg);
            for (int l = 0; l < 8; ++l)
                out[j + l] = sine::sine(a[l]) * A;
            continue;
        }
        const __m128 sLo = _mm256_cvtpd_ps(sine::reducedSine(lo));
        const __m128 sHi = _mm256_cvtpd_ps(sine::reducedSine(hi));
        const __m256 s = _mm256_insertf128_ps(_mm256_castps128_ps256(sLo), sHi, 1);
        _mm256_storeu_ps(out + j, _mm256_mul_ps(s, vA));
    }
    for (; j < n; ++j)
        out[j] = sine::sine(static_cast<float>(k0 + j) * omega) * A;
}

// triangleRunAvx2 for a run that wraps its position at most once, with the
// position and the offset inside the period: it goes in straight pieces, on each
// of which the shape counter k counts up (rising) or T - k counts down (falling),
// so every vector is a conversion, a multiply and a subtraction of those integers.
ZARVEX_TARGET_AVX2 inline void trianglePieces(float* out, int n, int position, int offset, int T, int H,
                                              float slope)
{
    const __m256 vSlope = _mm256_set1_ps(slope);
    const __m256 vOne = _mm256_set1_ps(1.0f);
    int j = 0;
    while (j < n)
    {
        int p = position + j;
        if (p >= T)
            p -= T;
        int k = p - offset;
        if (k < 0)
            k += T;
        // Until the position or k wraps, or k reaches the peak.
        int m = n - j;
        m = m < T - p ? m : T - p;
        m = m < T - k ? m : T - k;
        const bool rising = k < H;
        if (rising)
            m = m < H - k ? m : H - k;
        // The value's counter: k counting up while rising, T - k counting down after.
        const int first = rising ? k : T - k;
        const int step = rising ? 1 : -1;
        float* piece = out + j;
        __m256i kk = _mm256_add_epi32(
            _mm256_set1_epi32(first),
            _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        const __m256i stride = _mm256_set1_epi32(8 * step);
        int e = 0;
        for (; e + 8 <= m; e += 8)
        {
            _mm256_storeu_ps(piece + e, _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(kk), vSlope), vOne));
            kk = _mm256_add_epi32(kk, stride);
        }
        for (; e < m; ++e)
            piece[e] = static_cast<float>(first + step * e) * slope - 1.0f;
        j += m;
    }
}

ZARVEX_TARGET_AVX2 void CLfo::triangleRunAvx2(float* out, int n, int position, int offset, int T, int H,
                                              float slope)
{
    if (n <= T && position >= 0 && position < T && offset >= 0 && offset < T && H >= 0 && H <= T)
    {
        trianglePieces(out, n, position, offset, T, H, slope);
        return;
    }
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i vT = _mm256_set1_epi32(T);
    const __m256i vTm1 = _mm256_set1_epi32(T - 1);
    const __m256i vH = _mm256_set1_epi32(H);
    const __m256i vOffset = _mm256_set1_epi32(offset);
    const __m256i zero = _mm256_setzero_si256();
    const __m256 vSlope = _mm256_set1_ps(slope);
    const __m256 vOne = _mm256_set1_ps(1.0f);
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        __m256i p = _mm256_add_epi32(_mm256_set1_epi32(position + j), step);
        p = _mm256_sub_epi32(p, _mm256_and_si256(_mm256_cmpgt_epi32(p, vTm1), vT));
        __m256i k = _mm256_sub_epi32(p, vOffset);
        k = _mm256_add_epi32(k, _mm256_and_si256(_mm256_cmpgt_epi32(zero, k), vT));
        const __m256i rising = _mm256_cmpgt_epi32(vH, k);
        const __m256i kk = _mm256_blendv_epi8(_mm256_sub_epi32(vT, k), k, rising);
        _mm256_storeu_ps(out + j, _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(kk), vSlope), vOne));
    }
    for (; j < n; ++j)
    {
        const int p = position + j;
        out[j] = triangleValue(p >= T ? p - T : p, offset, T, H, slope);
    }
}

#else

bool CLfo::sineRunAvx2TakesFloatPairs(float)
{
    return false;
}

void CLfo::triangleRunAvx2(float* out, int n, int position, int offset, int T, int H, float slope)
{
    triangleRun(out, n, position, offset, T, H, slope);
}

void CLfo::sineRunAvx2(float* out, int n, int k0, float omega, float A)
{
    for (int j = 0; j < n; ++j)
        out[j] = sine::sine(static_cast<float>(k0 + j) * omega) * A;
}

#endif
