#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define ZARVEX_HAVE_FLOAT_MODE 1
#else
#define ZARVEX_HAVE_FLOAT_MODE 0
#endif

namespace simd
{

// While it lives, results and operands below the normal range (|x| < 2^-126)
// count as zero (flush-to-zero and denormals-are-zero); the caller's mode comes
// back when it ends. A decaying feedback tail otherwise spends its time in
// subnormal arithmetic, which many processors run many times slower.
class CFlushSubnormals
{
  public:
#if ZARVEX_HAVE_FLOAT_MODE
    static constexpr unsigned kFlushToZero = 0x8000u;
    static constexpr unsigned kSubnormalsAreZero = 0x0040u;
    CFlushSubnormals()
        : m_nSaved(_mm_getcsr())
    {
        _mm_setcsr(m_nSaved | kFlushToZero | kSubnormalsAreZero);
    }
    ~CFlushSubnormals()
    {
        _mm_setcsr(m_nSaved);
    }

  private:
    unsigned m_nSaved;
#else
    CFlushSubnormals() = default;
#endif

  public:
    CFlushSubnormals(const CFlushSubnormals&) = delete;
    CFlushSubnormals& operator=(const CFlushSubnormals&) = delete;
};

} // namespace simd
