#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "algo/Simd.h"

#if ZARVEX_HAVE_AVX512_PATH
#include <immintrin.h>
#endif

// Single-precision sine for the oscillator, evaluated in double precision so that
// it is within one unit in the last place of the correctly rounded sine (almost
// always exactly it). The vector versions in the fast paths perform the same
// double operations lane by lane, or keep a cheaper polynomial's float only where
// it is sure to be the same, so every path gives the same bits.
namespace sine
{

// Arguments beyond this go to the C library's double sine.
constexpr double kReducedLimit = 67108864.0; // 2^26
constexpr double kInvPi = 0x1.45f306dc9c883p-2;
// pi = kPi1 + kPi2 + kPi3; kPi1 and kPi2 are short enough that q x kPi is exact for |q| < 2^25.
constexpr double kPi1 = 0x1.921fb58p+1;
constexpr double kPi2 = -0x1.dde974p-26;
constexpr double kPi3 = 0x1.1a62633145c07p-53;
// Rounds to the nearest integer (ties to even) for magnitudes below 2^51.
constexpr double kRoundMagic = 6755399441055744.0; // 1.5 x 2^52
// Taylor coefficients of sin r / r in r^2, r in [-pi/2, pi/2]; truncation error below 2^-44.
constexpr double kS1 = -1.0 / 6.0;
constexpr double kS2 = 1.0 / 120.0;
constexpr double kS3 = -1.0 / 5040.0;
constexpr double kS4 = 1.0 / 362880.0;
constexpr double kS5 = -1.0 / 39916800.0;
constexpr double kS6 = 1.0 / 6227020800.0;
constexpr double kS7 = -1.0 / 1307674368000.0;
constexpr double kS8 = 1.0 / 355687428096000.0;

inline float slowSine(float x)
{
    return static_cast<float>(std::sin(static_cast<double>(x)));
}

// (-1)^parity x s, the parity being the lowest mantissa bit of shifted.
inline double flipByParity(double s, double shifted)
{
    std::uint64_t qBits;
    std::memcpy(&qBits, &shifted, sizeof qBits);
    std::uint64_t sBits;
    std::memcpy(&sBits, &s, sizeof sBits);
    sBits ^= qBits << 63;
    std::memcpy(&s, &sBits, sizeof s);
    return s;
}

// Lanes of 64-bit integers as wide as a vector of Bytes bytes.
template <int Bytes> struct Int64Lanes
{
    typedef long long type __attribute__((vector_size(Bytes)));
};

// The same for every lane of a vector of doubles.
template <typename D> ZARVEX_KERNEL D flipByParity(D s, D shifted)
{
    using Bits = typename Int64Lanes<sizeof(D)>::type;
    return (D)((Bits)s ^ ((Bits)shifted << 63));
}

// x - q c where q c is a double exactly (q below 2^25 and c one of kPi1, kPi2): a
// fused multiply-add rounds the same difference once, as the separate steps do.
template <typename D> ZARVEX_KERNEL D minusExactProduct(D x, D q, double c)
{
    return x - q * c;
}

#if ZARVEX_HAVE_AVX512_PATH
ZARVEX_TARGET_AVX512 inline __m512d minusExactProduct(__m512d x, __m512d q, double c)
{
    return _mm512_fnmadd_pd(q, _mm512_set1_pd(c), x);
}
#endif

// sin r / r - 1 as the polynomial in r^2, times r^3, plus r: sin r for the
// reduced argument r.
template <typename D> ZARVEX_KERNEL D polynomialSine(D r)
{
    // Estrin's scheme: a short dependency chain for the vector versions.
    const D r2 = r * r;
    const D r4 = r2 * r2;
    const D r8 = r4 * r4;
    const D a = kS1 + kS2 * r2;
    const D b = kS3 + kS4 * r2;
    const D c = kS5 + kS6 * r2;
    const D d = kS7 + kS8 * r2;
    const D e = a + b * r4;
    const D f = c + d * r4;
    const D p = e + f * r8;
    return r + (r * r2) * p;
}

// x * kInvPi + kRoundMagic: the nearest integer q to x / pi in the low bits.
template <typename D> ZARVEX_KERNEL D shiftedQuotient(D x)
{
    return x * kInvPi + kRoundMagic;
}

// r = x - q pi for |x| <= kReducedLimit, q the nearest integer to x / pi, from
// shifted = shiftedQuotient(x).
template <typename D> ZARVEX_KERNEL D reducedArgument(D x, D shifted)
{
    const D q = shifted - kRoundMagic;
    D r = minusExactProduct(x, q, kPi1);
    r = minusExactProduct(r, q, kPi2);
    return r - q * kPi3;
}

// sin x for |x| <= kReducedLimit: x = q pi + r, sin x = (-1)^q sin r. D is double
// or a vector of doubles: every path runs these operations in this order.
// MayBeZero false leaves out the step for x = 0, for callers that know no lane
// is zero (it changes nothing for any other x).
template <bool MayBeZero, typename D> ZARVEX_KERNEL D reducedSineSteps(D x)
{
    const D shifted = shiftedQuotient(x);
    D s = polynomialSine(reducedArgument(x, shifted));
    // sin -0 = -0 (the sum above would give +0)
    if constexpr (MayBeZero)
        s = x == 0.0 ? x : s;
    // The lowest mantissa bit of the shifted value is the parity of q.
    return flipByParity(s, shifted);
}

// The products of one quotient q with the three parts of pi, and its parity, for
// lanes that all have that quotient.
struct Quotient
{
    double pi1, pi2, pi3;
    bool odd;
};

inline Quotient quotientOf(double shifted)
{
    const double q = shifted - kRoundMagic;
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return Quotient{q * kPi1, q * kPi2, q * kPi3, (bits & 1u) != 0};
}

// Marks the end of one step over N vectors: the compiler finishes the step for every
// vector before it starts the next, instead of moving each value next to its one use
// and so running the vectors' chains one after another.
template <int N, typename D> ZARVEX_KERNEL void endOfStep(D* v)
{
#if ZARVEX_HAVE_AVX2_PATH
#pragma GCC unroll 16
    for (int h = 0; h < N; ++h)
        asm volatile("" : "+x"(v[h]));
#else
    (void)v;
#endif
}

// reducedSineSteps<false> for Total vectors whose lanes all have the quotient q:
// the same differences, with the products (rounded as each lane rounds them)
// computed once, and polynomialSine's operations per lane; P vectors at a time
// and software-pipelined: the first half of the steps of the next P
// vectors interleaved with the second half of those before. Written vector after
// vector, each sine's chain of dependent steps stays in one piece and the
// processor finds too few independent operations within its window; here each
// operation's inputs were mostly computed well before it.
template <int Total, int P, typename D> ZARVEX_KERNEL void pipelinedSinesOfQuotient(D* x, const Quotient& q)
{
    D r2[Total], r4[Total], f[Total];
    constexpr int chunks = Total / P;
    static_assert(chunks * P == Total, "whole chunks");
#pragma GCC unroll 16
    for (int i = 0; i <= chunks; ++i)
    {
        D* const xb = x + P * i;
        D* const r2b = r2 + P * i;
        D* const r4b = r4 + P * i;
        D* const fb = f + P * i;
        D* const xa = x + P * (i - 1);
        D* const r2a = r2 + P * (i - 1);
        D* const r4a = r4 + P * (i - 1);
        D* const fa = f + P * (i - 1);
        D e[P];
        const bool b = i < chunks;
        const bool a = i > 0;
        if (b)
        {
#pragma GCC unroll 16
            for (int h = 0; h < P; ++h)
                xb[h] = ((xb[h] - q.pi1) - q.pi2) - q.pi3;
            endOfStep<P>(xb);
        }
        if (a)
        {
#pragma GCC unroll 16
            for (int h = 0; h < P; ++h)
            {
                e[h] = (kS1 + kS2 * r2a[h]) + (kS3 + kS4 * r2a[h]) * r4a[h];
                r4a[h] = r4a[h] * r4a[h];
            }
            endOfStep<P>(e);
            endOfStep<P>(r4a);
        }
        if (b)
        {
#pragma GCC unroll 16
            for (int h = 0; h < P; ++h)
            {
                r2b[h] = xb[h] * xb[h];
                r4b[h] = r2b[h] * r2b[h];
            }
            endOfStep<P>(r2b);
            endOfStep<P>(r4b);
        }
        if (a)
        {
#pragma GCC unroll 16
            for (int h = 0; h < P; ++h)
            {
                fa[h] = e[h] + fa[h] * r4a[h];
                r2a[h] = xa[h] * r2a[h];
            }
            endOfStep<P>(fa);
            endOfStep<P>(r2a);
        }
        if (b)
        {
#pragma GCC unroll 16
            for (int h = 0; h < P; ++h)
                fb[h] = (kS5 + kS6 * r2b[h]) + (kS7 + kS8 * r2b[h]) * r4b[h];
            endOfStep<P>(fb);
        }
        if (a)
        {
#pragma GCC unroll 16
            for (int h = 0; h < P; ++h)
            {
                const D s = xa[h] + r2a[h] * fa[h];
                xa[h] = q.odd ? -s : s;
            }
            endOfStep<P>(xa);
        }
    }
}

template <typename D> ZARVEX_KERNEL D reducedSine(D x)
{
    return reducedSineSteps<true>(x);
}

// Taylor coefficients of cos r in r^2, r in [-pi/2, pi/2]; truncation error below 2^-48.
constexpr double kC1 = -1.0 / 2.0;
constexpr double kC2 = 1.0 / 24.0;
constexpr double kC3 = -1.0 / 720.0;
constexpr double kC4 = 1.0 / 40320.0;
constexpr double kC5 = -1.0 / 3628800.0;
constexpr double kC6 = 1.0 / 479001600.0;
constexpr double kC7 = -1.0 / 87178291200.0;
constexpr double kC8 = 1.0 / 20922789888000.0;
constexpr double kC9 = -1.0 / 6402373705728000.0;

// cos x for |x| <= kReducedLimit, with the sine's reduction: cos x = (-1)^q cos r.
template <typename D> ZARVEX_KERNEL D reducedCosine(D x)
{
    const D shifted = shiftedQuotient(x);
    const D r = reducedArgument(x, shifted);
    const D r2 = r * r;
    const D r4 = r2 * r2;
    const D r8 = r4 * r4;
    const D e = (kC1 + kC2 * r2) + (kC3 + kC4 * r2) * r4;
    const D f = (kC5 + kC6 * r2) + (kC7 + kC8 * r2) * r4;
    const D p = (e + f * r8) + kC9 * (r8 * r8);
    return flipByParity(1.0 + r2 * p, shifted);
}

// The sine near a base b from sin b and cos b, as its Taylor polynomial in d = x - b:
// for runs of arguments close together, far fewer operations than a reduction and
// reducedSineSteps' polynomial per argument. Its bits may differ from reducedSine's:
// callers keep its float only where that is sure to be reducedSine's float too
// (see kTaylorBound).
template <typename D> struct TaylorTerms
{
    // sin b, cos b, -sin b / 2, -cos b / 6, sin b / 24, cos b / 120
    D t0, t1, t2, t3, t4, t5;
};
typedef TaylorTerms<double> TaylorBase;

// From s = reducedSine(b) and c = reducedCosine(b): for one base (D double) or
// for lanes of bases.
template <typename D> ZARVEX_KERNEL TaylorTerms<D> taylorBase(D s, D c)
{
    return TaylorTerms<D>{s, c, -0.5 * s, c * (-1.0 / 6.0), s * (1.0 / 24.0), c * (1.0 / 120.0)};
}

// For |d| up to the reach of Degree (3 or 5), taylorSine is within kTaylorBound of
// reducedSine(b + d):
// - reducedSine is within 2^-43.9 of the sine (the truncation below 2^-44, the
//   reduction's and the polynomial's roundings below 2^-50), and so is t0;
// - t1 is within 2^-47 of cos b, and enters multiplied by d;
// - the polynomial's truncation is at most |d|^(Degree+1) / (Degree+1)!, kept
//   below 2^-40 by the reaches;
// - its roundings add less than 2^-49.
// In all, below 2^-39.7: the bound leaves a margin of more than three times that.
constexpr double kTaylorBound = 0x1p-38;
// |d|^4 / 24 and |d|^6 / 720 below 2^-40.
constexpr double kTaylorReach3 = 2.1e-3;
constexpr double kTaylorReach5 = 2.9e-2;

template <int Degree, typename D> ZARVEX_KERNEL D taylorSine(D d, const TaylorBase& t)
{
    static_assert(Degree == 3 || Degree == 5, "degree 3 or 5");
    // Estrin's scheme, for a short chain of dependent steps.
    const D d2 = d * d;
    D high = t.t2 + d * t.t3;
    if constexpr (Degree == 5)
        high = high + d2 * (t.t4 + d * t.t5);
    return (t.t0 + d * t.t1) + d2 * high;
}

inline float sine(float x)
{
    const double d = static_cast<double>(x);
    if (!(std::fabs(d) <= kReducedLimit))
        return slowSine(x);
    return static_cast<float>(reducedSine(d));
}

} // namespace sine
