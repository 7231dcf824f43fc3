#include "SixteenLanes.h"

// Sixteen-lane vectors pass by value only between this file's own functions, all
// built alike, so the calling convention that would differ with AVX-512 never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "algo/CDelayLineFX.h"
#include "algo/CoreStages.h"

#include <climits>
#include <cstdint>
#include <cstring>

// No target of its own: built for the baseline processor.
#define ZARVEX_PATH_TARGET

namespace
{
// The operations of the AVX-512 path's lanes, one lane at a time where the
// instructions' semantics need spelling out: masks are tested by their lanes'
// sign bits, and a truncation outside the int range or of a NaN gives INT_MIN.
struct SixteenLanes
{
    typedef float F __attribute__((vector_size(64)));
    typedef int I __attribute__((vector_size(64)));
    static constexpr int kWidth = 16;

    static F load(const float* p)
    {
        F v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, F v) { std::memcpy(p, &v, sizeof v); }
    static I loadInts(const int* p)
    {
        I v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void storeInts(int* p, I v) { std::memcpy(p, &v, sizeof v); }
    static I steps() { return I{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}; }
    static F gather(const float* row, I frames)
    {
        F v;
        for (int l = 0; l < kWidth; ++l)
            v[l] = row[frames[l]];
        return v;
    }
    static bool all(I mask)
    {
        for (int l = 0; l < kWidth; ++l)
            if (mask[l] >= 0)
                return false;
        return true;
    }
    static void keep(F&) {}
    static bool noSignSet(F x) { return !anySign((I)x); }
    static I truncate(F x)
    {
        I i;
        for (int l = 0; l < kWidth; ++l)
            i[l] = x[l] >= -2147483648.0f && x[l] < 2147483648.0f ? static_cast<int>(x[l]) : INT_MIN;
        return i;
    }
    static F toFloat(I i) { return __builtin_convertvector(i, F); }
    // [carry15, v0, ..., v14]
    static F previous(F v, F carry)
    {
        return __builtin_shuffle(carry, v, I{15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30});
    }

  private:
    static bool anySign(I bits)
    {
        for (int l = 0; l < kWidth; ++l)
            if (bits[l] < 0)
                return true;
        return false;
    }
};
} // namespace

#include "algo/CoreVector.inl"

void processSixteenLanes(CDelayLineFX& core, float** in, float** out, int n)
{
    delayline::CoreState state = core.coreState();
    processVector<SixteenLanes>(state, in, out, n);
}
