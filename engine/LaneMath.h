#pragma once

#include <emmintrin.h>

#include "engine/FloatLanes.h"
#include "engine/ModuleMath.h"

#include <cstddef>

// Lane versions of the shared DSP helpers for loops without feedback, in SSE2 (every x86-64
// machine has it) on the lane types of FloatLanes.h. Each lane gives the same result whichever
// lane it sits in.
namespace zvvell::effects
{
inline constexpr int floatLaneCount = 4;

// tanh of four values (within 1.4e-7 of the exact value, as fastTanh): 2x is split into k ln 2 + r
// with |r| <= ln 2 / 2, e^r comes from a degree-7 polynomial (truncation below 1e-8) and 2^k is
// written into the exponent bits; below 0.1 a series keeps the relative error small. The argument
// is limited to +-15 (the result is +-1 there), NaN stays NaN.
inline FloatLanes tanhLanes (FloatLanes x) noexcept
{
    const auto constant = [] (float v) { return _mm_set1_ps (v); };

    // max_ps returns its second operand for NaN, so a NaN lane computes with -15 and is put back at the end.
    const FloatLanes limited = _mm_min_ps (_mm_max_ps (x, constant (-15.0f)), constant (15.0f));
    const FloatLanes z = _mm_add_ps (limited, limited);

    // Adding and removing 1.5 x 2^23 rounds to the nearest integer.
    const FloatLanes shifter = constant (12582912.0f);
    const FloatLanes k = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (z, constant (1.44269504088896341f)), shifter), shifter);
    const FloatLanes r = _mm_sub_ps (_mm_sub_ps (z, _mm_mul_ps (k, constant (0.693359375f))),
                                     _mm_mul_ps (k, constant (-2.12194440e-4f)));

    const auto step = [&r, &constant] (FloatLanes p, float c) { return _mm_add_ps (_mm_mul_ps (p, r), constant (c)); };
    FloatLanes p = constant (1.0f / 5040.0f);
    p = step (p, 1.0f / 720.0f);
    p = step (p, 1.0f / 120.0f);
    p = step (p, 1.0f / 24.0f);
    p = step (p, 1.0f / 6.0f);
    p = step (p, 0.5f);
    p = step (p, 1.0f);
    p = step (p, 1.0f);

    const __m128i exponent = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvtps_epi32 (k), _mm_set1_epi32 (127)), 23);
    const FloatLanes t = _mm_mul_ps (p, _mm_castsi128_ps (exponent));
    const FloatLanes one = constant (1.0f);
    const FloatLanes viaExp = _mm_div_ps (_mm_sub_ps (t, one), _mm_add_ps (t, one));

    const FloatLanes x2 = _mm_mul_ps (x, x);
    const FloatLanes series = _mm_mul_ps (x, _mm_sub_ps (one, _mm_mul_ps (x2, _mm_sub_ps (constant (1.0f / 3.0f),
                                                                                         _mm_mul_ps (x2, constant (2.0f / 15.0f))))));

    const FloatLanes magnitude = _mm_andnot_ps (constant (-0.0f), x);
    const FloatLanes small = _mm_cmplt_ps (magnitude, constant (0.1f));
    const FloatLanes y = _mm_or_ps (_mm_and_ps (small, series), _mm_andnot_ps (small, viaExp));

    const FloatLanes isNaN = _mm_cmpunord_ps (x, x);
    return _mm_or_ps (_mm_and_ps (isNaN, x), _mm_andnot_ps (isNaN, y));
}

using DoubleLanes = __m128d;

// fastSin of two values at once, with the same operations in the same order as fastSin (so each
// lane's result is identical to fastSin's).
inline DoubleLanes fastSinLanes (DoubleLanes x) noexcept
{
    const auto constant = [] (double v) { return _mm_set1_pd (v); };
    const DoubleLanes shifter = constant (6755399441055744.0);

    const DoubleLanes k = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (x, constant (1.0 / pi)), shifter), shifter);
    const DoubleLanes y = _mm_sub_pd (x, _mm_mul_pd (k, constant (pi)));
    const DoubleLanes halfK = _mm_mul_pd (constant (0.5), k);
    const DoubleLanes even = _mm_cmpeq_pd (_mm_sub_pd (_mm_add_pd (halfK, shifter), shifter), halfK);
    const DoubleLanes sign = _mm_or_pd (_mm_and_pd (even, constant (1.0)), _mm_andnot_pd (even, constant (-1.0)));

    const DoubleLanes y2 = _mm_mul_pd (y, y);
    const auto step = [&y2, &constant] (double c, DoubleLanes p) { return _mm_add_pd (constant (c), _mm_mul_pd (y2, p)); };
    DoubleLanes p = constant (1.0 / 355687428096000.0);
    p = step (-1.0 / 1307674368000.0, p);
    p = step (1.0 / 6227020800.0, p);
    p = step (-1.0 / 39916800.0, p);
    p = step (1.0 / 362880.0, p);
    p = step (-1.0 / 5040.0, p);
    p = step (1.0 / 120.0, p);
    p = step (-1.0 / 6.0, p);

    return _mm_mul_pd (sign, _mm_add_pd (y, _mm_mul_pd (_mm_mul_pd (y, y2), p)));
}

inline FloatLanes loadLanes (const float* p) noexcept { return _mm_loadu_ps (p); }
inline void storeLanes (float* p, FloatLanes v) noexcept { _mm_storeu_ps (p, v); }
inline FloatLanes splatLanes (float v) noexcept { return _mm_set1_ps (v); }

// sin of four single-precision values, for oscillator phases (|x| up to a few tens of radians):
// within 1.5e-7 of the exact sine for |x| <= 64 (the dense sweep in the tests checks it). The
// argument is reduced to y = x - k pi, |y| <= pi/2, with pi split in three parts (the first two
// short enough that k times them is exact for |k| < 2^10), then sin y comes from its Taylor series
// to degree 13 (truncation below 7e-10) and the sign flips for odd k. The plain form is
// std::sin ((double) x) rounded to float. Beyond |x| = 2^10 pi the reduction loses accuracy;
// NaN and +-inf give NaN.
inline FloatLanes sinLanes (FloatLanes x) noexcept
{
    const auto constant = [] (float v) { return _mm_set1_ps (v); };

    // Adding and removing 1.5 x 2^23 rounds to the nearest integer.
    const FloatLanes shifter = constant (12582912.0f);
    const FloatLanes k = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, constant (0.318309886183790672f)), shifter), shifter);

    FloatLanes y = _mm_sub_ps (x, _mm_mul_ps (k, constant (3.140625f)));
    y = _mm_sub_ps (y, _mm_mul_ps (k, constant (9.67502593994140625e-4f)));
    y = _mm_sub_ps (y, _mm_mul_ps (k, constant (1.509957990978376432e-7f)));

    const FloatLanes y2 = _mm_mul_ps (y, y);
    const auto step = [&y2, &constant] (float c, FloatLanes p) { return _mm_add_ps (constant (c), _mm_mul_ps (y2, p)); };
    FloatLanes p = constant (1.0f / 6227020800.0f);
    p = step (-1.0f / 39916800.0f, p);
    p = step (1.0f / 362880.0f, p);
    p = step (-1.0f / 5040.0f, p);
    p = step (1.0f / 120.0f, p);
    p = step (-1.0f / 6.0f, p);
    const FloatLanes s = _mm_add_ps (y, _mm_mul_ps (_mm_mul_ps (y, y2), p));

    // An odd k flips the sign: its lowest bit moved to the sign bit.
    const __m128i odd = _mm_slli_epi32 (_mm_cvtps_epi32 (k), 31);
    return _mm_xor_ps (s, _mm_castsi128_ps (odd));
}
} // namespace zvvell::effects
