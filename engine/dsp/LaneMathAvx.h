#pragma once

#include "engine/dsp/LaneMath.h"

#include <immintrin.h>

#include <cstddef>

// The AVX and AVX2 forms of the lane kernels in engine/dsp/LaneMath.h: eight values to a register,
// the four-lane forms' operations in their order (no fused multiply-add), so each lane's result
// equals the four-lane form's to the bit. They are compiled for AVX or AVX2 whatever the build's
// baseline; callers check the processor first (processorHasAvx, processorHasAvx2) and call them
// only from code compiled for that target.
namespace zvvell::effects
{
// Whether the processor has AVX: callers check it before they call the AVX kernels.
inline bool processorHasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

// tanhRationalLanesInterleaved on n registers of eight values (AVX): tanhRationalLanes'
// operations in its order (a multiply, then an add: no fused multiply-add), so each lane's result
// is tanhRationalLanes's to the bit. Call it only from code the processor has been checked for
// (processorHasAvx).
template <std::size_t n>
__attribute__ ((target ("avx"), always_inline)) inline void tanhRationalLanesInterleavedAvx (__m256* x) noexcept
{
    __m256 limited[n], x2[n], numerator[n], denominator[n];

    // min_ps and max_ps return their second operand for NaN, so a NaN lane computes with the
    // limit and is put back at the end.
#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        limited[i] = _mm256_max_ps (_mm256_min_ps (x[i], _mm256_set1_ps (7.90531110763549805f)), _mm256_set1_ps (-7.90531110763549805f));
        x2[i] = _mm256_mul_ps (limited[i], limited[i]);
        numerator[i] = _mm256_set1_ps (-2.76076847742355e-16f);
        denominator[i] = _mm256_set1_ps (1.19825839466702e-06f);
    }

    // Horner steps p x2 + c, one multiply and one add each, the two polynomials' taken in turn.
    constexpr std::size_t numeratorCount = 6, denominatorCount = 3;
    constexpr float numeratorSteps[numeratorCount] = { 2.00018790482477e-13f, -8.60467152213735e-11f, 5.12229709037114e-08f,
                                         1.48572235717979e-05f, 6.37261928875436e-04f, 4.89352455891786e-03f };
    constexpr float denominatorSteps[denominatorCount] = { 1.18534705686654e-04f, 2.26843463243900e-03f, 4.89352518554385e-03f };

#pragma GCC unroll 8
    for (std::size_t s = 0; s < numeratorCount; ++s)
    {
#pragma GCC unroll 16
        for (std::size_t i = 0; i < n; ++i)
            numerator[i] = _mm256_add_ps (_mm256_mul_ps (numerator[i], x2[i]), _mm256_set1_ps (numeratorSteps[s]));

        if (s < denominatorCount)
        {
#pragma GCC unroll 16
            for (std::size_t i = 0; i < n; ++i)
                denominator[i] = _mm256_add_ps (_mm256_mul_ps (denominator[i], x2[i]), _mm256_set1_ps (denominatorSteps[s]));
        }
    }

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        const __m256 y = _mm256_div_ps (_mm256_mul_ps (numerator[i], limited[i]), denominator[i]);
        const __m256 isNaN = _mm256_cmp_ps (x[i], x[i], _CMP_UNORD_Q);
        x[i] = _mm256_or_ps (_mm256_and_ps (isNaN, x[i]), _mm256_andnot_ps (isNaN, y));
    }
}

// tanhRationalLanes on eight values in one AVX register (tanhRationalLanesInterleavedAvx of one
// register). Call it only from code the processor has been checked for (processorHasAvx).
__attribute__ ((target ("avx"), always_inline)) inline __m256 tanhRationalLanesAvx (__m256 x) noexcept
{
    tanhRationalLanesInterleavedAvx<1> (&x);
    return x;
}

// Whether the processor has AVX2 (the eight-lane integer operations the kernels below need as
// well as AVX's floating point): callers check it before they call them.
inline bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}

// One Horner step in n registers of eight values: p = c + y2 p, as sinLanes takes it, and
// p = p r + c, as tanhLanes takes it.
template <std::size_t n>
__attribute__ ((target ("avx2"), always_inline)) inline void sinStepAvx2 (__m256* p, const __m256* y2, float c) noexcept
{
#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        p[i] = _mm256_add_ps (_mm256_set1_ps (c), _mm256_mul_ps (y2[i], p[i]));
}

template <std::size_t n>
__attribute__ ((target ("avx2"), always_inline)) inline void tanhStepAvx2 (__m256* p, const __m256* r, float c) noexcept
{
#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        p[i] = _mm256_add_ps (_mm256_mul_ps (p[i], r[i]), _mm256_set1_ps (c));
}

// sinLanesInterleaved on n registers of eight values (AVX2): sinLanes' operations in its order (a
// multiply, then an add: no fused multiply-add), each step taken in all n registers before the
// next, so every lane's result equals sinLanes' to the bit. Call it only from code compiled for
// AVX2 once the processor has been checked (processorHasAvx2).
template <std::size_t n>
__attribute__ ((target ("avx2"), always_inline)) inline void sinLanesInterleavedAvx2 (__m256* x) noexcept
{
    const __m256 shifter = _mm256_set1_ps (12582912.0f);
    __m256 k[n], y[n], y2[n], p[n];

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        k[i] = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (x[i], _mm256_set1_ps (0.318309886183790672f)), shifter), shifter);

    // y = x - k pi, pi in three parts.
#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        y[i] = _mm256_sub_ps (x[i], _mm256_mul_ps (k[i], _mm256_set1_ps (3.140625f)));

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        y[i] = _mm256_sub_ps (y[i], _mm256_mul_ps (k[i], _mm256_set1_ps (9.67502593994140625e-4f)));

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        y[i] = _mm256_sub_ps (y[i], _mm256_mul_ps (k[i], _mm256_set1_ps (1.509957990978376432e-7f)));

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        y2[i] = _mm256_mul_ps (y[i], y[i]);
        p[i] = _mm256_set1_ps (1.0f / 6227020800.0f);
    }

    sinStepAvx2<n> (p, y2, -1.0f / 39916800.0f);
    sinStepAvx2<n> (p, y2, 1.0f / 362880.0f);
    sinStepAvx2<n> (p, y2, -1.0f / 5040.0f);
    sinStepAvx2<n> (p, y2, 1.0f / 120.0f);
    sinStepAvx2<n> (p, y2, -1.0f / 6.0f);

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        const __m256 s = _mm256_add_ps (y[i], _mm256_mul_ps (_mm256_mul_ps (y[i], y2[i]), p[i]));
        x[i] = _mm256_xor_ps (s, _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_cvtps_epi32 (k[i]), 31)));
    }
}

// sinBoundedLanesInterleaved on n registers of eight values (AVX2), in sinBoundedLanes'
// operations and order (no fused multiply-add): every lane's result equals sinBoundedLanes' to
// the bit. Call it only from code compiled for AVX2 once the processor has been checked
// (processorHasAvx2).
template <std::size_t n>
__attribute__ ((target ("avx2"), always_inline)) inline void sinBoundedLanesInterleavedAvx2 (__m256* x) noexcept
{
    using namespace boundedsine;
    __m256 k[n], y[n], y2[n], p[n];

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        k[i] = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (x[i], _mm256_set1_ps (halfTurnsPerRadian)), _mm256_set1_ps (shifter)),
                              _mm256_set1_ps (shifter));

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        y[i] = _mm256_sub_ps (x[i], _mm256_mul_ps (k[i], _mm256_set1_ps (piHigh)));

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
        y[i] = _mm256_sub_ps (y[i], _mm256_mul_ps (k[i], _mm256_set1_ps (piLow)));

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        y2[i] = _mm256_mul_ps (y[i], y[i]);
        p[i] = _mm256_set1_ps (coefficients[0]);
    }

    sinStepAvx2<n> (p, y2, coefficients[1]);
    sinStepAvx2<n> (p, y2, coefficients[2]);
    sinStepAvx2<n> (p, y2, coefficients[3]);

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        const __m256 s = _mm256_add_ps (y[i], _mm256_mul_ps (_mm256_mul_ps (y[i], y2[i]), p[i]));
        x[i] = _mm256_xor_ps (s, _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_cvtps_epi32 (k[i]), 31)));
    }
}

// tanhLanesInterleaved on n registers of eight values (AVX2), in tanhLanes' operations and order:
// every lane's result equals tanhLanes' to the bit. Call it only from code compiled for AVX2.
template <std::size_t n>
__attribute__ ((target ("avx2"), always_inline)) inline void tanhLanesInterleavedAvx2 (__m256* x) noexcept
{
    const __m256 shifter = _mm256_set1_ps (12582912.0f);
    const __m256 one = _mm256_set1_ps (1.0f);
    __m256 k[n], r[n], p[n];

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        // max_ps returns its second operand for NaN, so a NaN lane computes with -15 and is put back at the end.
        const __m256 limited = _mm256_min_ps (_mm256_max_ps (x[i], _mm256_set1_ps (-15.0f)), _mm256_set1_ps (15.0f));
        const __m256 z = _mm256_add_ps (limited, limited);
        k[i] = _mm256_sub_ps (_mm256_add_ps (_mm256_mul_ps (z, _mm256_set1_ps (1.44269504088896341f)), shifter), shifter);
        r[i] = _mm256_sub_ps (_mm256_sub_ps (z, _mm256_mul_ps (k[i], _mm256_set1_ps (0.693359375f))),
                              _mm256_mul_ps (k[i], _mm256_set1_ps (-2.12194440e-4f)));
        p[i] = _mm256_set1_ps (1.0f / 5040.0f);
    }

    tanhStepAvx2<n> (p, r, 1.0f / 720.0f);
    tanhStepAvx2<n> (p, r, 1.0f / 120.0f);
    tanhStepAvx2<n> (p, r, 1.0f / 24.0f);
    tanhStepAvx2<n> (p, r, 1.0f / 6.0f);
    tanhStepAvx2<n> (p, r, 0.5f);
    tanhStepAvx2<n> (p, r, 1.0f);
    tanhStepAvx2<n> (p, r, 1.0f);

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        const __m256i exponent = _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvtps_epi32 (k[i]), _mm256_set1_epi32 (127)), 23);
        const __m256 t = _mm256_mul_ps (p[i], _mm256_castsi256_ps (exponent));
        p[i] = _mm256_div_ps (_mm256_sub_ps (t, one), _mm256_add_ps (t, one));
    }

#pragma GCC unroll 16
    for (std::size_t i = 0; i < n; ++i)
    {
        // Below 0.1 the series x (1 - x^2 (1/3 - x^2 2/15)).
        const __m256 x2 = _mm256_mul_ps (x[i], x[i]);
        const __m256 series = _mm256_mul_ps (x[i], _mm256_sub_ps (one, _mm256_mul_ps (x2, _mm256_sub_ps (_mm256_set1_ps (1.0f / 3.0f),
                                                                                                       _mm256_mul_ps (x2, _mm256_set1_ps (2.0f / 15.0f))))));
        // The choices by masks of whole lanes, as tanhLanes' and / andnot / or.
        const __m256 magnitude = _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x[i]);
        const __m256 small = _mm256_cmp_ps (magnitude, _mm256_set1_ps (0.1f), _CMP_LT_OS);
        const __m256 y = _mm256_blendv_ps (p[i], series, small);
        const __m256 isNaN = _mm256_cmp_ps (x[i], x[i], _CMP_UNORD_Q);
        x[i] = _mm256_blendv_ps (y, x[i], isNaN);
    }
}

// An eight-lane register of two four-lane ones side by side: two consecutive FloatLanes from p
// (p[0] in the low half), or the same four values twice. For AVX code only.
__attribute__ ((target ("avx"), always_inline)) inline __m256 loadTwoLanes (const FloatLanes* p) noexcept
{
    return _mm256_loadu_ps (reinterpret_cast<const float*> (p));
}

__attribute__ ((target ("avx"), always_inline)) inline __m256 twiceLanes (FloatLanes v) noexcept
{
    return _mm256_set_m128 (v, v);
}

// tanhLanes of eight values in one AVX2 register (tanhLanesInterleavedAvx2 of one register): each
// lane's result is tanhLanes's to the bit. Call it only from code the processor has been checked
// for (processorHasAvx2()).
__attribute__ ((target ("avx2"), always_inline)) inline __m256 tanhLanesAvx2 (__m256 x) noexcept
{
    tanhLanesInterleavedAvx2<1> (&x);
    return x;
}
} // namespace zvvell::effects
