#pragma once

#include "algo/Simd.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The per-sample arithmetic of the flanging core, written once. F is float for the
// sample-by-sample paths or a vector of floats (GCC vector extensions: __m256,
// __m512) for the vector paths, whose lanes are consecutive samples of one
// channel; every path therefore runs the same single-precision operations in the
// same order. Comparisons give bool for float and a lane mask for vectors, and
// `mask ? a : b` selects in both.
namespace delayline
{

// Fixed gains and limits of the core.
constexpr float kInputGain = 0.45f;
// Below this wet share the clipped output is cross-faded with the dry input...
constexpr float kCrossFadeBelow = 0.1f;
// ...with this weight per unit of wet share.
constexpr float kCrossFadeSlope = 10.0f;
// The soft clip 1.5 s - 0.5 s^3 leaves values within kClipDeadZone of zero as they are.
constexpr float kClipDeadZone = 1e-8f;

// The parameters of one core call, read once, as lanes of F.
template <typename F> struct Mix
{
    F wet, dry, delayedGain, blendGain, feedback, recirculation, outputGain;
    // The cross-fade's weights of the dry input and of the clipped output.
    F fadeDry, fadeClipped;
    bool crossFade;
    // The output gain is 1 (as the flanger sets it): the product would be the sum itself.
    bool unitGain;
    // The base delay D and the limits of the oscillator value: D - 1 and 1 - D.
    F delay, highest, lowest;
    // The modulated ring's length L.
    F ringLength;
    // The fixed gains and limits above as lanes of F: the vector paths keep them
    // as values instead of re-broadcasting each in every block.
    F inputGain, one, minusOne, clipDeadZone;
    // +infinity: its bits are the exponent field that finiteOrZero tests.
    F infinity;
};

// x in every lane of F (x - +0 is x for every x, -0 included).
template <typename F> ZARVEX_KERNEL F splat(float x)
{
    return x - F{};
}

// Mix<F> from the call's parameters.
template <typename F>
ZARVEX_KERNEL Mix<F> makeMix(float wet, float dry, float delayedGain, float blendGain, float feedback,
                             float recirculation, float outputGain, float delay, int ringLength)
{
    const float fade = kCrossFadeSlope * wet;
    return Mix<F>{splat<F>(wet),           splat<F>(dry),          splat<F>(delayedGain),
                  splat<F>(blendGain),     splat<F>(feedback),     splat<F>(recirculation),
                  splat<F>(outputGain),    splat<F>(1.0f - fade),  splat<F>(fade),
                  wet < kCrossFadeBelow,   outputGain == 1.0f,     splat<F>(delay),
                  splat<F>(delay - 1.0f),  splat<F>(1.0f - delay), splat<F>(static_cast<float>(ringLength)),
                  splat<F>(kInputGain),    splat<F>(1.0f),         -splat<F>(1.0f),
                  splat<F>(kClipDeadZone), splat<F>(INFINITY)};
}

// Lanes of 32-bit integers as wide as F.
template <typename F> struct IntLanes
{
    typedef std::int32_t type __attribute__((vector_size(sizeof(F))));
};

// x unchanged when finite, 0 for an infinity or NaN.
inline float finiteOrZero(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : x;
}

// infinity = +infinity in every lane (its bits: the exponent field set).
template <typename F> ZARVEX_KERNEL F finiteOrZero(F x, F infinity)
{
    using I = typename IntLanes<F>::type;
    const I exponent = (I)x & (I)infinity;
    return exponent == (I)infinity ? F{} : x;
}

// The line input from the input sample and the previous sample's three states;
// inputGain = kInputGain.
template <typename F>
ZARVEX_KERNEL F lineInput(F x, F blendState, F delayedState, F feedbackState, F inputGain)
{
    return inputGain * x - blendState + delayedState + feedbackState;
}

template <typename F> ZARVEX_KERNEL F lineInput(F x, F blendState, F delayedState, F feedbackState)
{
    return lineInput(x, blendState, delayedState, feedbackState, splat<F>(kInputGain));
}

// The oscillator value held inside the base delay D: at most highest = D - 1, at
// least lowest = 1 - D.
template <typename F> ZARVEX_KERNEL F limitOffset(F v, F delay, F highest, F lowest)
{
    return v >= delay ? highest : (v <= -delay ? lowest : v);
}

// A read position one ring length outside [0, L) brought back into it.
template <typename F> ZARVEX_KERNEL F wrapPosition(F x, F ringLength)
{
    x = x >= ringLength ? x - ringLength : x;
    return x < F{} ? x + ringLength : x;
}

// The read position, oscillator value v added, as a position in the ring [0, L).
template <typename F> ZARVEX_KERNEL F readPoint(F v, F readPosition, const Mix<F>& p)
{
    return wrapPosition(limitOffset(v, p.delay, p.highest, p.lowest) + readPosition, p.ringLength);
}

// Keeps a non-finite position (from non-finite settings) inside the ring; changes
// nothing for a finite one in [0, L). A position a hair below 0 rounds to L when
// wrapped; it stands for frame 0, not for the silent frame L. The vector paths
// take any block with a position outside [0, L) sample by sample instead.
inline float holdInRing(float x, float ringLength)
{
    x = x >= 0.0f ? x : 0.0f;
    x = x < ringLength ? x : ringLength;
    return x >= ringLength ? x - ringLength : x;
}

// Linear interpolation between the frames a and b around the read position.
template <typename F> ZARVEX_KERNEL F interpolate(F a, F b, F frac)
{
    return (b - a) * frac + a;
}

// |x|, NaN staying NaN.
inline float magnitude(float x)
{
    return std::fabs(x);
}

template <typename F> ZARVEX_KERNEL F magnitude(F x)
{
    using I = typename IntLanes<F>::type;
    return (F)((I)x & 0x7FFFFFFF);
}

// s < bound ? s : bound, and s > bound ? s : bound: a NaN s gives bound.
template <typename F> ZARVEX_KERNEL F atMost(F s, F bound)
{
    return s < bound ? s : bound;
}

template <typename F> ZARVEX_KERNEL F atLeast(F s, F bound)
{
    return s > bound ? s : bound;
}

#if ZARVEX_HAVE_AVX2_PATH
// Eight lanes: the processor's min and max follow exactly these rules (their
// second operand on a NaN or a tie), one instruction instead of a compare and a
// blend.
typedef float Float8 __attribute__((vector_size(32)));

ZARVEX_TARGET_AVX2 inline Float8 atMost(Float8 s, Float8 bound)
{
    return __builtin_ia32_minps256(s, bound);
}

ZARVEX_TARGET_AVX2 inline Float8 atLeast(Float8 s, Float8 bound)
{
    return __builtin_ia32_maxps256(s, bound);
}
#endif

// 0.5 x, exactly, for every normal |x| of at least 2^-125 (the soft clip's
// cubic, for which this holds, keeps no other): vectors lower the exponent by one
// instead of multiplying, as multiplies are the busier operations in the core.
inline float halved(float x)
{
    return 0.5f * x;
}

template <typename F> ZARVEX_KERNEL F halved(F x)
{
    // Unsigned lanes: for -0 and the negative subnormals (lanes the clip discards)
    // the subtraction wraps.
    typedef std::uint32_t U __attribute__((vector_size(sizeof(F))));
    return (F)((U)x - (1u << 23));
}

// Cubic soft clip 1.5 s - 0.5 s^3, saturating at +-1; values within 1e-8 of zero
// (and NaN) pass unchanged. The cubic of s held to [-1, 1] is exactly the
// saturated value outside it. With h = 0.5 s exact, s + h is the one rounding of
// 1.5 s and (h s) s the product 0.5 s s s rounded step by step: the same floats,
// with two multiplies fewer. The constants come from p.
template <typename F> ZARVEX_KERNEL F softClip(F s, const Mix<F>& p)
{
    const F held = atLeast(atMost(s, p.one), p.minusOne);
    const F half = halved(held);
    const F cubic = (held + half) - half * held * held;
    return magnitude(s) > p.clipDeadZone ? cubic : s;
}

// The same with the fixed constants, which every Mix holds alike.
inline float softClip(float s)
{
    return softClip(s, makeMix<float>(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0));
}

// The output sample from the input x and the scaled modulated output t.
template <typename F> ZARVEX_KERNEL F mixOutput(F x, F t, const Mix<F>& p)
{
    const F sum = p.dry * x + p.wet * t;
    const F s = p.unitGain ? sum : sum * p.outputGain;
    const F y = softClip(s, p);
    return p.crossFade ? p.fadeDry * x + p.fadeClipped * y : y;
}

} // namespace delayline
