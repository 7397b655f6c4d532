#pragma once

#include <emmintrin.h>
#include <immintrin.h>

#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/ModuleMath.h"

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

// The odd Taylor polynomial of degree 17 for sin (y), |y| <= pi / 2, in Horner steps: the
// shared core of fastSinLanes and fastSinNearLanes.
inline DoubleLanes sinPolynomialLanes (DoubleLanes y) noexcept
{
    const auto constant = [] (double v) { return _mm_set1_pd (v); };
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

    return _mm_add_pd (y, _mm_mul_pd (_mm_mul_pd (y, y2), p));
}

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


    return _mm_mul_pd (sign, sinPolynomialLanes (y));
}

inline FloatLanes loadLanes (const float* p) noexcept { return _mm_loadu_ps (p); }
inline void storeLanes (float* p, FloatLanes v) noexcept { _mm_storeu_ps (p, v); }
inline FloatLanes splatLanes (float v) noexcept { return _mm_set1_ps (v); }

// tanh of four values through a rational function, an odd polynomial of degree 13 over an even
// one of degree 6 in the argument, at about half the cost of tanhLanes: within 4.2e-7 of the
// exact value (3.5 single-precision epsilons; tanhLanes: 1.4e-7), within 3e-7 of it relative to
// the value for normal arguments below 0.5, and never beyond +-1. The argument is limited to
// +-7.9053 (where the result is 1 to single precision); NaN stays NaN. For saturators run on
// every sample where the shaper is most of the work.
inline FloatLanes tanhRationalLanes (FloatLanes x) noexcept
{
    const auto constant = [] (float v) { return _mm_set1_ps (v); };

    // min_ps and max_ps return their second operand for NaN, so a NaN lane computes with the
    // limit and is put back at the end.
    const FloatLanes limited = _mm_max_ps (_mm_min_ps (x, constant (7.90531110763549805f)), constant (-7.90531110763549805f));
    const FloatLanes x2 = _mm_mul_ps (limited, limited);

    const auto step = [&x2, &constant] (FloatLanes p, float c) { return _mm_add_ps (_mm_mul_ps (p, x2), constant (c)); };
    FloatLanes numerator = constant (-2.76076847742355e-16f);
    numerator = step (numerator, 2.00018790482477e-13f);
    numerator = step (numerator, -8.60467152213735e-11f);
    numerator = step (numerator, 5.12229709037114e-08f);
    numerator = step (numerator, 1.48572235717979e-05f);
    numerator = step (numerator, 6.37261928875436e-04f);
    numerator = step (numerator, 4.89352455891786e-03f);
    numerator = _mm_mul_ps (numerator, limited);

    FloatLanes denominator = constant (1.19825839466702e-06f);
    denominator = step (denominator, 1.18534705686654e-04f);
    denominator = step (denominator, 2.26843463243900e-03f);
    denominator = step (denominator, 4.89352518554385e-03f);

    const FloatLanes y = _mm_div_ps (numerator, denominator);
    const FloatLanes isNaN = _mm_cmpunord_ps (x, x);
    return _mm_or_ps (_mm_and_ps (isNaN, x), _mm_andnot_ps (isNaN, y));
}

// Linear interpolation in a circular line of `length` samples at four positions, each within
// 0 .. length (as the delay modules compute them, length itself only after rounding): with i
// the integer part of the position (length wraps to 0) and frac the rest, line[i] + frac x
// (line[i + 1] - line[i]), i + 1 wrapping to 0 at the end of the line. Unless a lane sits on
// the last sample, each neighbouring pair comes from one 64-bit load.
inline FloatLanes readLineLanes (const float* line, int length, FloatLanes position) noexcept
{
    const IntLanes lengths { length, length, length, length };
    const IntLanes whole = __builtin_convertvector (position, IntLanes);
    const IntLanes index = whole - (lengths & (whole >= lengths));
    const FloatLanes frac = position - __builtin_convertvector (whole, FloatLanes);
    const IntLanes atEnd = index + 1 >= lengths;
    FloatLanes first, second;

    if (_mm_movemask_ps ((FloatLanes) atEnd) == 0)
    {
        const auto pair = [line] (FloatLanes into, int i, bool high)
        {
            const auto* p = reinterpret_cast<const __m64*> (line + i);
            return high ? _mm_loadh_pi (into, p) : _mm_loadl_pi (into, p);
        };

        const FloatLanes pairs01 = pair (pair (_mm_setzero_ps(), index[0], false), index[1], true);
        const FloatLanes pairs23 = pair (pair (_mm_setzero_ps(), index[2], false), index[3], true);
        first = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (2, 0, 2, 0));
        second = _mm_shuffle_ps (pairs01, pairs23, _MM_SHUFFLE (3, 1, 3, 1));
    }
    else
    {
        const IntLanes next = (index + 1) & ~atEnd;
        first = FloatLanes { line[index[0]], line[index[1]], line[index[2]], line[index[3]] };
        second = FloatLanes { line[next[0]], line[next[1]], line[next[2]], line[next[3]] };
    }

    return first + frac * (second - first);
}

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

// Four unsigned 32-bit integers (the lanes' bits read as unsigned) to the nearest floats, as
// static_cast<float> of a std::uint32_t rounds them: the top and bottom 16 bits each convert
// exactly and their sum is rounded once.
inline FloatLanes uint32ToFloatLanes (IntLanes bits) noexcept
{
    const IntLanes high = (IntLanes) _mm_srli_epi32 ((__m128i) bits, 16);
    const IntLanes low = bits & 0xffff;
    return __builtin_convertvector (high, FloatLanes) * 65536.0f + __builtin_convertvector (low, FloatLanes);
}

// Applies step (0), step (1) .. step (n - 1), unrolled: the interleaved kernels below take each of
// their steps in every register before the next.
template <std::size_t n, typename Step>
__attribute__ ((always_inline)) inline void forEachRegister (Step&& step) noexcept
{
#pragma GCC unroll 8
    for (std::size_t i = 0; i < n; ++i)
        step (i);
}

// sinLanes of n registers in place (n a small constant). One register's sine is a chain of
// dependent steps, long enough that the processor runs out of independent work; here each step is
// taken in all n registers before the next, so the n chains interleave. The operations are
// sinLanes' own, so every lane's result equals sinLanes' to the bit (the tests check it).
template <std::size_t n>
__attribute__ ((always_inline)) inline void sinLanesInterleaved (FloatLanes* x) noexcept
{
    const auto constant = [] (float v) { return _mm_set1_ps (v); };
    const FloatLanes shifter = constant (12582912.0f);
    FloatLanes k[n], y[n], y2[n], p[n];

    forEachRegister<n> ([&] (std::size_t i) { k[i] = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x[i], constant (0.318309886183790672f)), shifter), shifter); });
    forEachRegister<n> ([&] (std::size_t i) { y[i] = _mm_sub_ps (x[i], _mm_mul_ps (k[i], constant (3.140625f))); });
    forEachRegister<n> ([&] (std::size_t i) { y[i] = _mm_sub_ps (y[i], _mm_mul_ps (k[i], constant (9.67502593994140625e-4f))); });
    forEachRegister<n> ([&] (std::size_t i) { y[i] = _mm_sub_ps (y[i], _mm_mul_ps (k[i], constant (1.509957990978376432e-7f))); });
    forEachRegister<n> ([&] (std::size_t i) { y2[i] = _mm_mul_ps (y[i], y[i]); });

    const auto step = [&] (float c) { forEachRegister<n> ([&] (std::size_t i) { p[i] = _mm_add_ps (constant (c), _mm_mul_ps (y2[i], p[i])); }); };
    forEachRegister<n> ([&] (std::size_t i) { p[i] = constant (1.0f / 6227020800.0f); });
    step (-1.0f / 39916800.0f);
    step (1.0f / 362880.0f);
    step (-1.0f / 5040.0f);
    step (1.0f / 120.0f);
    step (-1.0f / 6.0f);

    forEachRegister<n> ([&] (std::size_t i)
    {
        const FloatLanes s = _mm_add_ps (y[i], _mm_mul_ps (_mm_mul_ps (y[i], y2[i]), p[i]));
        x[i] = _mm_xor_ps (s, _mm_castsi128_ps (_mm_slli_epi32 (_mm_cvtps_epi32 (k[i]), 31)));
    });
}

// The constants of the bounded sine below (sinBoundedLanes and its interleaved forms): 1 / pi for
// the half-turn count, pi in two parts (the first short, so that k times it is exact; the second
// the float nearest pi minus the first, 5.1e-12 short of it) and the odd polynomial's
// coefficients from y^9 down to y^3 (a minimax fit of sin y - y over |y| <= pi/2 + 2e-4 with the
// coefficient of y held at 1, each coefficient rounded to float before the later ones were fitted
// again; truncation error 4.9e-9).
namespace boundedsine
{
inline constexpr float halfTurnsPerRadian = 0.318309886183790672f;
inline constexpr float piHigh = 3.140625f;
inline constexpr float piLow = 9.67653584666550159e-4f;
inline constexpr float shifter = 12582912.0f;
inline constexpr float coefficients[] = { 2.59884814113e-6f, -1.98060326511e-4f, 8.33300873637e-3f, -0.166666567326f };
} // namespace boundedsine

// sinBoundedLanes of n registers in place, each step taken in all n registers before the next (as
// sinLanesInterleaved): every lane's result equals sinBoundedLanes' to the bit.
template <std::size_t n>
__attribute__ ((always_inline)) inline void sinBoundedLanesInterleaved (FloatLanes* x) noexcept
{
    using namespace boundedsine;
    const auto constant = [] (float v) { return _mm_set1_ps (v); };
    FloatLanes k[n], y[n], y2[n], p[n];

    forEachRegister<n> ([&] (std::size_t i)
    { k[i] = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x[i], constant (halfTurnsPerRadian)), constant (shifter)), constant (shifter)); });
    forEachRegister<n> ([&] (std::size_t i) { y[i] = _mm_sub_ps (x[i], _mm_mul_ps (k[i], constant (piHigh))); });
    forEachRegister<n> ([&] (std::size_t i) { y[i] = _mm_sub_ps (y[i], _mm_mul_ps (k[i], constant (piLow))); });
    forEachRegister<n> ([&] (std::size_t i)
    {
        y2[i] = _mm_mul_ps (y[i], y[i]);
        p[i] = constant (coefficients[0]);
    });

    const auto step = [&] (float c) { forEachRegister<n> ([&] (std::size_t i) { p[i] = _mm_add_ps (constant (c), _mm_mul_ps (y2[i], p[i])); }); };
    step (coefficients[1]);
    step (coefficients[2]);
    step (coefficients[3]);

    forEachRegister<n> ([&] (std::size_t i)
    {
        const FloatLanes s = _mm_add_ps (y[i], _mm_mul_ps (_mm_mul_ps (y[i], y2[i]), p[i]));
        x[i] = _mm_xor_ps (s, _mm_castsi128_ps (_mm_slli_epi32 (_mm_cvtps_epi32 (k[i]), 31)));
    });
}

// sin of four single-precision values whose magnitudes stay below a few turns (the voices' phases
// and the multiples of them they take sines of), cheaper than sinLanes: 17 multiplies and adds
// and three integer steps where sinLanes takes 23 and three. k = round (x / pi) (by the shifter,
// as sinLanes), y = (x - k piHigh) - k piLow with pi in two parts, then y + y^3 p (y^2) with p of
// degree 3 in three Horner steps (a multiply, then an add: no fused multiply-add), and the sign
// flips for odd k. The result is odd in x, and within 1.16e-7 of std::sin ((double) x) for
// |x| <= 2^10 pi (every float there checked; 1.14e-7 up to 6.5 pi), never beyond +-1 there.
// The reduction: piHigh has 8 significant bits, so k piHigh is exact for |k| < 2^16 and so is
// x - k piHigh (|y| < 2); k piLow is rounded and piLow falls 5.1e-12 short of pi - piHigh, which
// together move y by at most 6.3e-11 |k| (the result by that times cos y, small where the
// polynomial's own rounding is largest). Beyond 2^10 pi the error grows (2.2e-6 near 2^16 pi)
// and beyond 2^16 pi it loses accuracy (from |x| = 2^24 the result can leave +-1 and from about
// 5e11 become infinite, as sinLanes' can). NaN and +-inf give NaN.
inline FloatLanes sinBoundedLanes (FloatLanes x) noexcept
{
    sinBoundedLanesInterleaved<1> (&x);
    return x;
}

// tanhLanes of n registers in place, interleaved step by step as sinLanesInterleaved: every lane's
// result equals tanhLanes' to the bit.
template <std::size_t n>
__attribute__ ((always_inline)) inline void tanhLanesInterleaved (FloatLanes* x) noexcept
{
    const auto constant = [] (float v) { return _mm_set1_ps (v); };
    const FloatLanes shifter = constant (12582912.0f);
    const FloatLanes one = constant (1.0f);
    FloatLanes z[n], k[n], r[n], p[n];

    forEachRegister<n> ([&] (std::size_t i)
    {
        const FloatLanes limited = _mm_min_ps (_mm_max_ps (x[i], constant (-15.0f)), constant (15.0f));
        z[i] = _mm_add_ps (limited, limited);
    });
    forEachRegister<n> ([&] (std::size_t i) { k[i] = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (z[i], constant (1.44269504088896341f)), shifter), shifter); });
    forEachRegister<n> ([&] (std::size_t i) { r[i] = _mm_sub_ps (_mm_sub_ps (z[i], _mm_mul_ps (k[i], constant (0.693359375f))), _mm_mul_ps (k[i], constant (-2.12194440e-4f))); });

    const auto step = [&] (float c) { forEachRegister<n> ([&] (std::size_t i) { p[i] = _mm_add_ps (_mm_mul_ps (p[i], r[i]), constant (c)); }); };
    forEachRegister<n> ([&] (std::size_t i) { p[i] = constant (1.0f / 5040.0f); });
    step (1.0f / 720.0f);
    step (1.0f / 120.0f);
    step (1.0f / 24.0f);
    step (1.0f / 6.0f);
    step (0.5f);
    step (1.0f);
    step (1.0f);

    forEachRegister<n> ([&] (std::size_t i)
    {
        const __m128i exponent = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvtps_epi32 (k[i]), _mm_set1_epi32 (127)), 23);
        const FloatLanes t = _mm_mul_ps (p[i], _mm_castsi128_ps (exponent));
        p[i] = _mm_div_ps (_mm_sub_ps (t, one), _mm_add_ps (t, one));
    });

    forEachRegister<n> ([&] (std::size_t i)
    {
        const FloatLanes x2 = _mm_mul_ps (x[i], x[i]);
        const FloatLanes series = _mm_mul_ps (x[i], _mm_sub_ps (one, _mm_mul_ps (x2, _mm_sub_ps (constant (1.0f / 3.0f),
                                                                                               _mm_mul_ps (x2, constant (2.0f / 15.0f))))));
        const FloatLanes magnitude = _mm_andnot_ps (constant (-0.0f), x[i]);
        const FloatLanes small = _mm_cmplt_ps (magnitude, constant (0.1f));
        const FloatLanes y = _mm_or_ps (_mm_and_ps (small, series), _mm_andnot_ps (small, p[i]));
        const FloatLanes isNaN = _mm_cmpunord_ps (x[i], x[i]);
        x[i] = _mm_or_ps (_mm_and_ps (isNaN, x[i]), _mm_andnot_ps (isNaN, y));
    });
}

// tanhRationalLanes of n registers in place, interleaved step by step as sinLanesInterleaved:
// every lane's result equals tanhRationalLanes' to the bit.
template <std::size_t n>
__attribute__ ((always_inline)) inline void tanhRationalLanesInterleaved (FloatLanes* x) noexcept
{
    const auto constant = [] (float v) { return _mm_set1_ps (v); };
    FloatLanes limited[n], x2[n], numerator[n], denominator[n];

    forEachRegister<n> ([&] (std::size_t i)
    {
        limited[i] = _mm_max_ps (_mm_min_ps (x[i], constant (7.90531110763549805f)), constant (-7.90531110763549805f));
        x2[i] = _mm_mul_ps (limited[i], limited[i]);
        numerator[i] = constant (-2.76076847742355e-16f);
        denominator[i] = constant (1.19825839466702e-06f);
    });

    const auto step = [&] (FloatLanes* p, float c) { forEachRegister<n> ([&] (std::size_t i) { p[i] = _mm_add_ps (_mm_mul_ps (p[i], x2[i]), constant (c)); }); };
    step (numerator, 2.00018790482477e-13f);
    step (denominator, 1.18534705686654e-04f);
    step (numerator, -8.60467152213735e-11f);
    step (denominator, 2.26843463243900e-03f);
    step (numerator, 5.12229709037114e-08f);
    step (denominator, 4.89352518554385e-03f);
    step (numerator, 1.48572235717979e-05f);
    step (numerator, 6.37261928875436e-04f);
    step (numerator, 4.89352455891786e-03f);

    forEachRegister<n> ([&] (std::size_t i)
    {
        const FloatLanes y = _mm_div_ps (_mm_mul_ps (numerator[i], limited[i]), denominator[i]);
        const FloatLanes isNaN = _mm_cmpunord_ps (x[i], x[i]);
        x[i] = _mm_or_ps (_mm_and_ps (isNaN, x[i]), _mm_andnot_ps (isNaN, y));
    });
}

// Two pairs of doubles rounded to four floats: lanes 0 and 1 from `low`, 2 and 3 from `high`.
inline FloatLanes toFloatLanes (DoubleLanes low, DoubleLanes high) noexcept
{
    return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
}

// fastSinLanes with the sign of an odd half-turn count k set by flipping the sign bit rather than
// by a test of k / 2 and a multiply by -1: half the instructions of that step, the same value
// for every finite argument within +-2^31 pi (a NaN result may differ in its sign bit; beyond
// that range the sign is not flipped). For oscillators whose phases stay within a few turns.
inline DoubleLanes fastSinNearLanes (DoubleLanes x) noexcept
{
    const auto constant = [] (double v) { return _mm_set1_pd (v); };
    const DoubleLanes shifter = constant (6755399441055744.0);

    const DoubleLanes k = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (x, constant (1.0 / pi)), shifter), shifter);
    const DoubleLanes y = _mm_sub_pd (x, _mm_mul_pd (k, constant (pi)));

    const DoubleLanes s = sinPolynomialLanes (y);

    // k's lowest bit moved to the sign bit of its lane: the two 32-bit counts each fill a 64-bit
    // lane, shifted up by 63.
    const __m128i counts = _mm_shuffle_epi32 (_mm_cvtpd_epi32 (k), _MM_SHUFFLE (1, 1, 0, 0));
    return _mm_xor_pd (s, _mm_castsi128_pd (_mm_slli_epi64 (counts, 63)));
}

// std::abs (monoSum) of the four samples from i (the mono sum with its sign bit cleared).
inline FloatLanes monoMagnitudeLanes (const float* ch0, const float* ch1, int i) noexcept
{
    const FloatLanes sum = ch1 != nullptr ? (loadLanes (ch0 + i) + loadLanes (ch1 + i)) / 2.0f : loadLanes (ch0 + i);
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), sum);
}

// readLineLanes kept out of line, for the rare case of readLineRunLanes below.
[[gnu::noinline]] inline FloatLanes readLineLanesApart (const float* line, int length, FloatLanes position) noexcept
{
    return readLineLanes (line, length, position);
}

// readLineLanes for four positions that mostly fall on consecutive samples (a delay that moves
// slowly or not at all, read at four consecutive write positions): when the four integer parts
// are i, i + 1, i + 2 and i + 3 with i + 4 inside the line, the pairs come from two unaligned
// loads at i and i + 1; any other positions go to readLineLanes. Each lane's value is
// readLineLanes' to the bit. Always inlined: the common case is a handful of instructions.
[[gnu::always_inline]] inline FloatLanes readLineRunLanes (const float* line, int length, FloatLanes position) noexcept
{
    const IntLanes lengths { length, length, length, length };
    const IntLanes whole = __builtin_convertvector (position, IntLanes);
    const IntLanes index = whole - (lengths & (whole >= lengths));
    const int first = index[0];
    const IntLanes run = IntLanes { first, first + 1, first + 2, first + 3 };

    if (first + 4 < length && _mm_movemask_ps ((FloatLanes) (index == run)) == 0xf)
    {
        const FloatLanes frac = position - __builtin_convertvector (whole, FloatLanes);
        const FloatLanes a = _mm_loadu_ps (line + first);
        const FloatLanes b = _mm_loadu_ps (line + first + 1);
        return a + frac * (b - a);
    }

    return readLineLanesApart (line, length, position);
}

// fastSinLanes of n registers in place, interleaved step by step as sinLanesInterleaved: every
// lane's result equals fastSinLanes' to the bit (the tests check it).
template <std::size_t n>
__attribute__ ((always_inline)) inline void fastSinLanesInterleaved (DoubleLanes* x) noexcept
{
    const auto constant = [] (double v) { return _mm_set1_pd (v); };
    const DoubleLanes shifter = constant (6755399441055744.0);
    DoubleLanes k[n], y[n], y2[n], p[n], sign[n];

    forEachRegister<n> ([&] (std::size_t i) { k[i] = _mm_sub_pd (_mm_add_pd (_mm_mul_pd (x[i], constant (1.0 / pi)), shifter), shifter); });
    forEachRegister<n> ([&] (std::size_t i)
    {
        y[i] = _mm_sub_pd (x[i], _mm_mul_pd (k[i], constant (pi)));
        y2[i] = _mm_mul_pd (y[i], y[i]);
        const DoubleLanes halfK = _mm_mul_pd (constant (0.5), k[i]);
        const DoubleLanes even = _mm_cmpeq_pd (_mm_sub_pd (_mm_add_pd (halfK, shifter), shifter), halfK);
        sign[i] = _mm_or_pd (_mm_and_pd (even, constant (1.0)), _mm_andnot_pd (even, constant (-1.0)));
        p[i] = constant (1.0 / 355687428096000.0);
    });

    const auto step = [&] (double c) { forEachRegister<n> ([&] (std::size_t i) { p[i] = _mm_add_pd (constant (c), _mm_mul_pd (y2[i], p[i])); }); };
    step (-1.0 / 1307674368000.0);
    step (1.0 / 6227020800.0);
    step (-1.0 / 39916800.0);
    step (1.0 / 362880.0);
    step (-1.0 / 5040.0);
    step (1.0 / 120.0);
    step (-1.0 / 6.0);

    forEachRegister<n> ([&] (std::size_t i) { x[i] = _mm_mul_pd (sign[i], _mm_add_pd (y[i], _mm_mul_pd (_mm_mul_pd (y[i], y2[i]), p[i]))); });
}
} // namespace zvvell::effects

// The eight-lane forms of these kernels, for code that has checked the processor.
#include "engine/dsp/LaneMathAvx.h"
