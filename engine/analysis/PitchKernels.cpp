#include "engine/analysis/PitchKernels.h"

#include "engine/dsp/LaneMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <immintrin.h>

namespace zvvell::effects
{
namespace
{
using Lanes = juce::dsp::SIMDRegister<float>;
constexpr int laneCount = (int) Lanes::size();
static_assert (laneCount == 4, "the partial sums are laid out for four-float registers");

Lanes lanesAt (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

// The end of every product sum: its four registers of partial sums added in a fixed order, then
// across the lanes. One function for both forms, so they add up the same way.
float finishSum (Lanes s0, Lanes s1, Lanes s2, Lanes s3) noexcept
{
    return ((s0 + s1) + (s2 + s3)).sum();
}

// The products past the last whole sixteen (j = whole .. n - 1), added in order into tails[m]:
// one function for both forms, as finishSum.
template <int lags>
__attribute__ ((always_inline)) inline void tailSums (const float* a, const float* const* b, int whole, int n, float* tails) noexcept
{
    for (int j = whole; j < n; ++j)
    {
#pragma GCC unroll 8
        for (int m = 0; m < lags; ++m)
            tails[m] += a[j] * b[m][j];
    }
}

// The SSE2 form: for each lag, four vector registers of partial sums, so that the loop runs at the
// machine's width; the partial sums are added in a fixed order at the end, so the result does
// not depend on where a and b lie in memory. Several lags share the loads of a.
template <int lags>
void productSumsSse2 (const float* a, const float* const* b, int n, float* sums) noexcept
{
    constexpr int step = 4 * laneCount;
    const int whole = n - n % step;
    Lanes s[(std::size_t) lags][4];

#pragma GCC unroll 8
    for (int m = 0; m < lags; ++m)
        s[m][0] = s[m][1] = s[m][2] = s[m][3] = Lanes::expand (0.0f);

    for (int j = 0; j < whole; j += step)
    {
#pragma GCC unroll 8
        for (int q = 0; q < 4; ++q)
        {
            const Lanes aq = lanesAt (a + j + q * laneCount);

#pragma GCC unroll 8
            for (int m = 0; m < lags; ++m)
                s[m][q] += aq * lanesAt (b[m] + j + q * laneCount);
        }
    }

    float tails[(std::size_t) lags] {};
    tailSums<lags> (a, b, whole, n, tails);

#pragma GCC unroll 8
    for (int m = 0; m < lags; ++m)
        sums[m] = finishSum (s[m][0], s[m][1], s[m][2], s[m][3]) + tails[m];
}

// The AVX form: the same sixteen partial sums per lag, two four-float registers side by side in
// each eight-float register (the low half holds the first, the high half the second), each lane
// given the same products in the same order (a multiply, then an add: no fused multiply-add).
template <int lags>
__attribute__ ((target ("avx"))) void productSumsAvx (const float* a, const float* const* b, int n, float* sums) noexcept
{
    constexpr int step = 4 * laneCount;
    const int whole = n - n % step;
    __m256 first[(std::size_t) lags], second[(std::size_t) lags]; // partial sums 0-7 and 8-15

#pragma GCC unroll 8
    for (int m = 0; m < lags; ++m)
        first[m] = second[m] = _mm256_setzero_ps();

    for (int j = 0; j < whole; j += step)
    {
        const __m256 a0 = _mm256_loadu_ps (a + j);
        const __m256 a1 = _mm256_loadu_ps (a + j + 2 * laneCount);

#pragma GCC unroll 8
        for (int m = 0; m < lags; ++m)
        {
            first[m] = _mm256_add_ps (first[m], _mm256_mul_ps (a0, _mm256_loadu_ps (b[m] + j)));
            second[m] = _mm256_add_ps (second[m], _mm256_mul_ps (a1, _mm256_loadu_ps (b[m] + j + 2 * laneCount)));
        }
    }

    float tails[(std::size_t) lags] {};
    tailSums<lags> (a, b, whole, n, tails);

#pragma GCC unroll 8
    for (int m = 0; m < lags; ++m)
    {
        alignas (32) float partial[4 * laneCount];
        _mm256_store_ps (partial, first[m]);
        _mm256_store_ps (partial + 2 * laneCount, second[m]);
        sums[m] = finishSum (lanesAt (partial), lanesAt (partial + laneCount), lanesAt (partial + 2 * laneCount),
                             lanesAt (partial + 3 * laneCount))
                + tails[m];
    }
}
} // namespace

namespace pitchkernels
{
void productSumsSse2 (const float* a, const float* const* b, int lags, int n, float* sums) noexcept
{
    switch (lags)
    {
        case 3: zvvell::effects::productSumsSse2<3> (a, b, n, sums); break;
        case 6: zvvell::effects::productSumsSse2<6> (a, b, n, sums); break;
        default: zvvell::effects::productSumsSse2<1> (a, b, n, sums); break;
    }
}

void productSumsAvx (const float* a, const float* const* b, int lags, int n, float* sums) noexcept
{
    switch (lags)
    {
        case 3: zvvell::effects::productSumsAvx<3> (a, b, n, sums); break;
        case 6: zvvell::effects::productSumsAvx<6> (a, b, n, sums); break;
        default: zvvell::effects::productSumsAvx<1> (a, b, n, sums); break;
    }
}

bool haveAvx() noexcept
{
    return zvvell::effects::processorHasAvx();
}

static float normalisedCorrelation (float sumAB, float sumAA, float sumBB) noexcept
{
    return std::clamp (sumAB / (std::sqrt (sumAA * sumBB) + 0.000000000001f), -1.0f, 1.0f);
}

WindowEnergy windowEnergy (const float* even, const float* odd, int pairs, double exactSum, float threshold) noexcept
{
    constexpr double margin = 0.001;
    const double largest = (double) std::numeric_limits<float>::max();

    if (exactSum > (double) threshold * (1.0 + margin) && exactSum < largest * (1.0 - margin))
        return { false, true };

    if (exactSum >= 0.0 && exactSum < (double) threshold * (1.0 - margin))
        return { true, true };

    float energy = 0.0f;

    for (int i = 0; i < pairs; ++i)
    {
        energy += even[i] * even[i];
        energy += odd[i] * odd[i];
    }

    return { energy < threshold, std::isfinite (energy) };
}

void normalisedCorrelations (const float* sumAB, const float* sumBB, float sumAA, int n, float* r) noexcept
{
    const __m128 aa = _mm_set1_ps (sumAA), offset = _mm_set1_ps (0.000000000001f);
    const __m128 lowest = _mm_set1_ps (-1.0f), highest = _mm_set1_ps (1.0f);
    const int whole = n - n % laneCount;

    for (int i = 0; i < whole; i += laneCount)
    {
        const __m128 v = _mm_div_ps (_mm_loadu_ps (sumAB + i), _mm_add_ps (_mm_sqrt_ps (_mm_mul_ps (aa, _mm_loadu_ps (sumBB + i))), offset));
        // std::clamp (v, lo, hi) is v < lo ? lo : (hi < v ? hi : v); minps (x, y) gives x < y ? x : y
        // and maxps (x, y) x > y ? x : y, so a NaN v comes through both as it does through the clamp.
        _mm_storeu_ps (r + i, _mm_max_ps (lowest, _mm_min_ps (highest, v)));
    }

    for (int i = whole; i < n; ++i)
        r[i] = normalisedCorrelation (sumAB[i], sumAA, sumBB[i]);
}

int firstLargestAboveMinusOne (const float* r, int n) noexcept
{
    // maxps (x, y) gives x > y ? x : y, so a NaN value leaves the running largest as it was.
    __m128 lanes = _mm_set1_ps (-1.0f);
    const int whole = n - n % laneCount;

    for (int i = 0; i < whole; i += laneCount)
        lanes = _mm_max_ps (_mm_loadu_ps (r + i), lanes);

    alignas (16) float lane[laneCount];
    _mm_store_ps (lane, lanes);
    float largest = -1.0f;

    for (const float v : lane)
        largest = v > largest ? v : largest;

    for (int i = whole; i < n; ++i)
        largest = r[i] > largest ? r[i] : largest;

    // Every value before the first that equals the largest is below it (or NaN), so the scan
    // takes that one and no later one; 0 and -0 compare equal, as they do in the scan.
    if (largest > -1.0f)
        for (int i = 0; i < n; ++i)
            if (r[i] == largest)
                return i;

    return -1;
}
} // namespace pitchkernels
} // namespace zvvell::effects
