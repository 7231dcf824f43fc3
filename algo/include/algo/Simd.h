#pragma once

#include <cstddef>
#include <new>

// Run-time choice of the vector paths. The module itself stays baseline x86-64;
// functions built for AVX2 carry their own target attribute and run only when the
// processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARVEX_HAVE_AVX2_PATH 1
#define ZARVEX_TARGET_AVX2 __attribute__((target("avx2")))
// AVX2 with fused multiply-adds, for the few steps that need a product's exact error.
#define ZARVEX_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))
// The AVX-512 paths use the foundation with the doubleword/quadword, byte/word and
// 128/256-bit-length extensions, which the processors that have AVX-512 at all share.
#define ZARVEX_HAVE_AVX512_PATH 1
#define ZARVEX_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512dq,avx512bw,avx512vl")))
// The per-step kernels are written once for every lane type and always inlined
// into the path that uses them, which carries the target attribute.
#define ZARVEX_KERNEL __attribute__((always_inline)) inline
#else
#define ZARVEX_HAVE_AVX2_PATH 0
#define ZARVEX_TARGET_AVX2
#define ZARVEX_TARGET_AVX2_FMA
#define ZARVEX_HAVE_AVX512_PATH 0
#define ZARVEX_TARGET_AVX512
#define ZARVEX_KERNEL inline
#endif

namespace simd
{

// Floats in one AVX2 vector.
constexpr int kLanes = 8;

// True when the AVX2 paths may run. setAvx2Allowed(false) forces the scalar paths
// (used by tests to compare both).
bool useAvx2();
void setAvx2Allowed(bool allowed);
// True when the AVX-512 paths may run: the processor has them and neither they nor
// the AVX2 paths are disallowed. setAvx512Allowed(false) leaves the AVX2 paths.
bool useAvx512();
void setAvx512Allowed(bool allowed);
// True when the AVX2 paths may run and may use fused multiply-adds: the processor
// has them and they are not disallowed (setFmaAllowed(false) leaves the AVX2 paths
// without them).
bool useAvx2Fma();
void setFmaAllowed(bool allowed);

// count rounded up to whole vectors (row lengths, padded state arrays).
inline int stride(int count)
{
    return ((count + kLanes - 1) / kLanes) * kLanes;
}

// An owned, zero-filled array aligned to a cache line.
template <typename T> class CAlignedArray
{
  public:
    explicit CAlignedArray(std::size_t count)
        : m_nCount(count)
        , m_pData(
              static_cast<T*>(::operator new[]((count > 0 ? count : 1) * sizeof(T), std::align_val_t(64))))
    {
        for (std::size_t i = 0; i < count; ++i)
            m_pData[i] = T(0);
    }
    ~CAlignedArray() { ::operator delete[](m_pData, std::align_val_t(64)); }
    CAlignedArray(const CAlignedArray&) = delete;
    CAlignedArray& operator=(const CAlignedArray&) = delete;

    T* data() { return m_pData; }
    const T* data() const { return m_pData; }
    T& operator[](std::size_t i) { return m_pData[i]; }
    std::size_t size() const { return m_nCount; }
    void fill(T v)
    {
        for (std::size_t i = 0; i < m_nCount; ++i)
            m_pData[i] = v;
    }

  private:
    std::size_t m_nCount;
    T* m_pData;
};

using CAlignedFloats = CAlignedArray<float>;
using CAlignedInts = CAlignedArray<int>;

} // namespace simd
