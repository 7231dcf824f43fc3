#include "algo/CLfo.h"

#include "algo/ChannelCodes.h"
#include "algo/Simd.h"
#include "algo/Sine.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// The sine counter runs for hours before it restarts; let it wrap instead of overflowing.
inline int wrappingAdd(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline int wrappingSub(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The glide's one-pole smoother: a time constant of 12500 samples, the two
// weights summing to one.
constexpr float kGlideKeep = 0.99992f;
constexpr float kGlideTake = 8e-5f;
// The glide ends once the smoothed value is this close to the curve (in samples).
constexpr float kGlideDone = 0.08f;

// One-pole glide from the last output towards the curve value v.
inline float glide(bool& gliding, float last, float v)
{
    if (!gliding)
        return v;
    const float out = kGlideKeep * last + kGlideTake * v;
    if (std::fabs(v - out) < kGlideDone)
        gliding = false;
    return out;
}
} // namespace

CLfo::CLfo(int channels, float sampleRate)
    : m_pPhaseOffset(new int[channels]())
    , m_pPosition(new int[channels]())
    , m_pSineCounter(new int[channels]())
    , m_pLastOutput(new float[channels]())
    , m_pGliding(new bool[channels]())
    , m_pTwin(new int[channels]())
    , m_pBound(new float[channels])
    , m_nSampleRate(static_cast<int>(sampleRate))
    , m_fAmplitude(1.0f)
    , m_fRate(0.2f)
    , m_pPhaseDegrees(new float[channels]())
    , m_nChannels(channels)
    , m_fRadiansPerSample(6.2831855f / static_cast<float>(m_nSampleRate))
    , m_nPeriod(0)
    , m_nHalfPeriod(0)
    , m_nShape(0)
    , m_fSlope(0.0f)
    , m_history(channels > 1 ? kHistoryLength : 0)
{
    setRate(0.2f);
    for (int c = 0; c < channels; ++c)
        m_pBound[c] = INFINITY;
}

CLfo::~CLfo()
{
    delete[] m_pPhaseOffset;
    delete[] m_pPosition;
    delete[] m_pSineCounter;
    delete[] m_pLastOutput;
    delete[] m_pGliding;
    delete[] m_pTwin;
    delete[] m_pBound;
    delete[] m_pPhaseDegrees;
}

void CLfo::setRate(float hz)
{
    m_fRate = hz;
    if (static_cast<double>(hz) < 1e-8)
    {
        m_nPeriod = kLongPeriod;
    }
    else
    {
        // A quotient beyond the int range (a tiny rate) takes the long period; a
        // rate above the sample rate still gets a period of one sample, not zero.
        const float period = static_cast<float>(m_nSampleRate) / hz;
        if (!(period < static_cast<float>(kLongPeriod)))
            m_nPeriod = kLongPeriod;
        else
            m_nPeriod = static_cast<int>(period);
        if (m_nPeriod < 1)
            m_nPeriod = 1;
    }
    m_nHalfPeriod = m_nPeriod / 2;
    m_fSlope = (m_fAmplitude * 2.0f) / static_cast<float>(m_nPeriod);
    for (int c = 1; c < m_nChannels; ++c)
        setPhase(static_cast<int>(m_pPhaseDegrees[c]), c);
}

void CLfo::setAmplitude(float samples)
{
    m_fAmplitude = samples;
    setRate(m_fRate);
}

void CLfo::setShape(int shape)
{
    m_nShape = shape;
    setRate(m_fRate);
    if (shape == 0)
        for (int c = 0; c < m_nChannels; ++c)
            m_pSineCounter[c] = wrappingSub(m_pPosition[c], m_nHalfPeriod / 2);
}

void CLfo::setPhase(int degrees, int c)
{
    if (c >= m_nChannels)
        return;
    if (c <= 0)
    {
        m_pPhaseDegrees[0] = 0.0f;
        m_pPhaseOffset[0] = 0;
    }
    else
    {
        m_pPhaseOffset[c] = degrees * (m_nPeriod / 360);
        m_pPhaseDegrees[c] = static_cast<float>(degrees);
    }
    for (int k = 0; k < m_nChannels; ++k)
        m_pGliding[k] = true;
}

void CLfo::setCounters(int c, int position, int sineCounter)
{
    m_pPosition[c] = position;
    m_pSineCounter[c] = sineCounter;
}

bool CLfo::sameState(int a, int b) const
{
    return m_pPhaseOffset[a] == m_pPhaseOffset[b] && m_pPosition[a] == m_pPosition[b] &&
           m_pSineCounter[a] == m_pSineCounter[b] && m_pGliding[a] == m_pGliding[b] &&
           std::memcmp(&m_pLastOutput[a], &m_pLastOutput[b], sizeof(float)) == 0;
}

void CLfo::generate(float** out, int n)
{
    generateRows(out, n, nullptr);
}

void CLfo::generateDistinct(float** out, int n, const float** values)
{
    generateRows(out, n, values);
}

void CLfo::generateRows(float** out, int n, const float** values)
{
    const float omega = m_fRadiansPerSample * m_fRate;
    // The history is extended up to the furthest curve's end in this call: a view
    // must begin no further back than that end less the history's length, or an
    // extension later in the call could overwrite it.
    long long viewFloor = 0;
    if (values != nullptr)
    {
        long long furthest = LLONG_MIN;
        for (int c = 0; c < m_nChannels; ++c)
        {
            const long long end =
                static_cast<long long>(wrappingSub(m_pSineCounter[c], m_pPhaseOffset[c])) + n;
            furthest = end > furthest ? end : furthest;
        }
        viewFloor = furthest - kHistoryLength;
    }
    // A channel in the same state as an earlier one (the same phase, as without a
    // speaker layout) gets the same values: they are copied instead of computed.
    for (int c = 0; c < m_nChannels; ++c)
    {
        m_pTwin[c] = -1;
        for (int e = 0; e < c && m_pTwin[c] < 0; ++e)
            if (m_pTwin[e] < 0 && sameState(e, c))
                m_pTwin[c] = e;
    }
    for (int c = 0; c < m_nChannels; ++c)
    {
        const int twin = m_pTwin[c];
        if (twin >= 0)
            m_pBound[c] = m_pBound[twin];
        if (values != nullptr)
            values[c] = twin >= 0 ? values[twin] : out[c];
        if (twin >= 0)
        {
            if (values == nullptr)
                std::memcpy(out[c], out[twin], sizeof(float) * (n > 0 ? n : 0));
            m_pPosition[c] = m_pPosition[twin];
            m_pSineCounter[c] = m_pSineCounter[twin];
            m_pGliding[c] = m_pGliding[twin];
            m_pLastOutput[c] = m_pLastOutput[twin];
        }
        else if (m_nShape == kShapeTriangle)
        {
            generateTriangle(c, out[c], n);
        }
        else
        {
            HistoryView view = {values != nullptr ? &values[c] : nullptr, viewFloor};
            generateSine(c, out[c], n, omega, values != nullptr ? &view : nullptr);
        }
    }
}

void CLfo::generateSine(int c, float* out, int n, float omega, const HistoryView* view)
{
    const float A = m_fAmplitude;
    const int offset = m_pPhaseOffset[c];
    int counter = m_pSineCounter[c];
    int position = m_pPosition[c];
    bool gliding = m_pGliding[c];
    float last = m_pLastOutput[c];
    // |sine x A| <= |A| (the sine is at most 1 in magnitude, and rounding keeps the
    // order); a little more allows for a sine an ulp above 1.
    m_pBound[c] = gliding ? INFINITY : std::fabs(A) * (1.0f + 0x1p-20f);
    const int k0 = wrappingSub(counter, offset);
    if (static_cast<long long>(k0) + n - 1 < kLongPeriod)
    {
        // No counter restart can fall into this chunk: the curve first, then the glide
        // (which needs the values in out).
        const float* curve = sineCurve(out, n, k0, omega, A, gliding ? nullptr : view);
        for (int j = 0; j < n && gliding; ++j)
            out[j] = glide(gliding, j > 0 ? out[j - 1] : last, out[j]);
        if (n > 0)
            last = curve[n - 1];
        counter = wrappingAdd(counter, n);
    }
    else
    {
        for (int j = 0; j < n; ++j)
        {
            const int k = wrappingSub(counter, offset);
            const float v = sine::sine(static_cast<float>(k) * omega) * A;
            const float y = glide(gliding, last, v);
            out[j] = y;
            last = y;
            counter = wrappingAdd(counter, 1);
            // Restart the counter near a zero of the output after about 2^30 samples.
            if (k >= kLongPeriod && std::fabs(y) < 1e-4f)
            {
                counter = j;
                position = j - n;
            }
        }
    }
    position += n;
    if (position >= m_nPeriod)
        position -= m_nPeriod;
    m_pSineCounter[c] = counter;
    m_pPosition[c] = position;
    m_pGliding[c] = gliding;
    m_pLastOutput[c] = last;
}

const float* CLfo::sineCurve(float* out, int n, int k0, float omega, float A, const HistoryView* view)
{
    if (m_history.size() == 0 || n <= 0)
    {
        sineRun(out, n, k0, omega, A);
        return out;
    }
    if (std::memcmp(&omega, &m_fHistoryOmega, sizeof omega) != 0 ||
        std::memcmp(&A, &m_fHistoryAmplitude, sizeof A) != 0)
    {
        m_nHistoryFill = 0;
        m_fHistoryOmega = omega;
        m_fHistoryAmplitude = A;
    }
    const long long start = k0;
    const long long end = start + n;
    const long long kept = m_nHistoryEnd - m_nHistoryFill;
    constexpr unsigned mask = kHistoryLength - 1;
    // n values between a run and the history from entry first on, in two pieces
    // where the run crosses the history's end.
    auto copyRing = [](float* run, float* ring, unsigned first, int count, bool fromRing)
    {
        const int head = count < static_cast<int>(kHistoryLength - first)
                             ? count
                             : static_cast<int>(kHistoryLength - first);
        const std::size_t headBytes = sizeof(float) * static_cast<std::size_t>(head);
        const std::size_t tailBytes = sizeof(float) * static_cast<std::size_t>(count - head);
        if (fromRing)
        {
            std::memcpy(run, ring + first, headBytes);
            std::memcpy(run + head, ring, tailBytes);
        }
        else
        {
            std::memcpy(ring + first, run, headBytes);
            std::memcpy(ring, run + head, tailBytes);
        }
    };
    float* history = m_history.data();
    if (m_nHistoryFill > 0 && start < kept)
    {
        // Further behind than the history reaches (just after a change, or a slow rate).
        sineRun(out, n, k0, omega, A);
        return out;
    }
    if (m_nHistoryFill == 0 || start > m_nHistoryEnd)
    {
        m_nHistoryEnd = start;
        m_nHistoryFill = 0;
    }
    // The part already known, then the new part, which extends the history.
    const int known = static_cast<int>((end < m_nHistoryEnd ? end : m_nHistoryEnd) - start);
    const unsigned first = static_cast<unsigned>(k0) & mask;
    auto extended = [&]()
    {
        m_nHistoryEnd = end;
        const long long fill = m_nHistoryFill + (n - known);
        m_nHistoryFill = fill < kHistoryLength ? static_cast<int>(fill) : kHistoryLength;
    };
    if (view != nullptr && first + static_cast<unsigned>(n) <= kHistoryLength && start >= view->floor)
    {
        // All of it in one stretch of the history: the new part is computed there,
        // and the whole is read there, not copied.
        if (known < n)
        {
            sineRun(history + first + known, n - known, k0 + known, omega, A);
            extended();
        }
        *view->at = history + first;
        return *view->at;
    }
    copyRing(out, history, first, known, true);
    if (known == n)
        return out;
    sineRun(out + known, n - known, k0 + known, omega, A);
    copyRing(out + known, history, (first + static_cast<unsigned>(known)) & mask, n - known, false);
    extended();
    return out;
}

void CLfo::sineRun(float* out, int n, int k0, float omega, float A)
{
#if ZARVEX_HAVE_AVX512_PATH
    // Slow sweeps go by the AVX2 run's float pairs, fewer and narrower steps per
    // value than the sixteen-lane run's full double-precision sine.
    if (simd::useAvx512() && !sineRunAvx2TakesFloatPairs(omega))
    {
        sineRunAvx512(out, n, k0, omega, A);
        return;
    }
#endif
#if ZARVEX_HAVE_AVX2_PATH
    if (simd::useAvx2())
    {
        sineRunAvx2(out, n, k0, omega, A);
        return;
    }
#endif
    for (int j = 0; j < n; ++j)
        out[j] = sine::sine(static_cast<float>(k0 + j) * omega) * A;
}

void CLfo::generateTriangle(int c, float* out, int n)
{
    const int T = m_nPeriod;
    const int H = m_nHalfPeriod;
    const float slope = m_fSlope;
    const int offset = m_pPhaseOffset[c];
    int position = m_pPosition[c];
    bool gliding = m_pGliding[c];
    float last = m_pLastOutput[c];
    // Off the curve (a position past a shortened period) or gliding, no bound is known.
    m_pBound[c] = INFINITY;
    if (position >= 0 && position < T && T >= n && offset >= 0 && offset <= T)
    {
        // On the curve, the counter runs up to T - H: the values lie within
        // (T - H) |slope| + 1, a little more for an ulp of rounding.
        if (!gliding)
            m_pBound[c] = (std::fabs(static_cast<float>(T - H) * slope) + 1.0f) * (1.0f + 0x1p-20f);
        // At most one wrap of the position in this chunk: the curve first, then the glide.
        triangleRun(out, n, position, offset, T, H, slope);
        for (int j = 0; j < n && gliding; ++j)
            out[j] = glide(gliding, j > 0 ? out[j - 1] : last, out[j]);
        if (n > 0)
            last = out[n - 1];
        position += n;
        if (position >= T)
            position -= T;
    }
    else
    {
        for (int j = 0; j < n; ++j)
        {
            const float y = glide(gliding, last, triangleValue(position, offset, T, H, slope));
            out[j] = y;
            last = y;
            ++position;
            if (position >= T)
                position -= T;
        }
    }
    m_pPosition[c] = position;
    m_pGliding[c] = gliding;
    m_pLastOutput[c] = last;
}

void CLfo::triangleRun(float* out, int n, int position, int offset, int T, int H, float slope)
{
#if ZARVEX_HAVE_AVX512_PATH
    if (simd::useAvx512())
    {
        triangleRunAvx512(out, n, position, offset, T, H, slope);
        return;
    }
#endif
#if ZARVEX_HAVE_AVX2_PATH
    if (simd::useAvx2())
    {
        triangleRunAvx2(out, n, position, offset, T, H, slope);
        return;
    }
#endif
    for (int j = 0; j < n; ++j)
    {
        const int p = position + j;
        out[j] = triangleValue(p >= T ? p - T : p, offset, T, H, slope);
    }
}
