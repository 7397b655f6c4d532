#include "engine/analysis/RealFft.h"

#include "engine/dsp/LaneMath.h"

#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace zvvell::analysis
{
namespace
{
// Four and eight floats handled at once, as GCC and Clang vector types: +, - and * work lane by
// lane, so one template serves both widths. Values move in and out by memcpy (unaligned loads and
// stores), and no function takes or returns a vector, so the eight-float type only ever lives
// inside the AVX form.
typedef float Quad __attribute__ ((vector_size (16)));
typedef float Octet __attribute__ ((vector_size (32)));

template <typename Lanes>
constexpr int widthOf = (int) (sizeof (Lanes) / sizeof (float));

#define ZVVELL_FFT_INLINE __attribute__ ((always_inline)) inline

template <typename Lanes>
ZVVELL_FFT_INLINE void loadInto (Lanes& v, const float* p) noexcept
{
    std::memcpy (&v, p, sizeof (v));
}

template <typename Lanes>
ZVVELL_FFT_INLINE void storeFrom (float* p, const Lanes& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

// The even and the odd elements of p[0 .. 7].
inline void deinterleave (const float* p, Quad& even, Quad& odd) noexcept
{
    const __m128 a = _mm_loadu_ps (p);
    const __m128 b = _mm_loadu_ps (p + 4);
    even = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
    odd = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
}

// Rows become columns.
inline void transpose (Quad& a, Quad& b, Quad& c, Quad& d) noexcept
{
    __m128 ra = a, rb = b, rc = c, rd = d;
    _MM_TRANSPOSE4_PS (ra, rb, rc, rd);
    a = ra, b = rb, c = rc, d = rd;
}

// The base-4 digit reversal of `value`, which has `digits` digits.
int reverseBase4 (int value, int digits) noexcept
{
    int reversed = 0;

    for (int i = 0; i < digits; ++i)
    {
        reversed = reversed * 4 + (value & 3);
        value >>= 2;
    }

    return reversed;
}

// 1. Complex sample n is z[n] = input[2n] + i input[2n + 1]. In base-4 digit-reversed order each
// run of four slots takes z[d], z[d + 256], z[d + 512] and z[d + 768]; the first radix-4 pass (no
// twiddles) transforms them straight into their slots. Four values at a time in both forms.
ZVVELL_FFT_INLINE void firstPass (const float* input, float* re, float* im, const int* slots, int quarter) noexcept
{
    for (int d = 0; d < quarter; d += 4)
    {
        Quad zr[4], zi[4];

        for (int r = 0; r < 4; ++r)
            deinterleave (input + 2 * (d + r * quarter), zr[r], zi[r]);

        const Quad s02r = zr[0] + zr[2], s02i = zi[0] + zi[2];
        const Quad d02r = zr[0] - zr[2], d02i = zi[0] - zi[2];
        const Quad s13r = zr[1] + zr[3], s13i = zi[1] + zi[3];
        const Quad d13r = zr[1] - zr[3], d13i = zi[1] - zi[3];

        Quad yr[4] { s02r + s13r, d02r + d13i, s02r - s13r, d02r - d13i };
        Quad yi[4] { s02i + s13i, d02i - d13r, s02i - s13i, d02i + d13r };

        transpose (yr[0], yr[1], yr[2], yr[3]);
        transpose (yi[0], yi[1], yi[2], yi[3]);

        for (int lane = 0; lane < 4; ++lane)
        {
            const int slot = slots[d + lane];
            storeFrom (re + slot, yr[lane]);
            storeFrom (im + slot, yi[lane]);
        }
    }
}

// 2. One radix-4 pass: in each block of 4q points, four transforms of q points become one,
// X[j + mq] = sum over r of w^rj F_r[j] (-i)^rm, for `Lanes` values of j at a time (q is a
// multiple of their number). twiddle holds the pass's six runs of q values.
template <typename Lanes>
ZVVELL_FFT_INLINE void radix4Pass (float* re, float* im, int points, const float* twiddle, int q) noexcept
{
    for (int block = 0; block < points; block += 4 * q)
    {
        float* r0 = re + block;
        float* i0 = im + block;

        for (int j = 0; j < q; j += widthOf<Lanes>)
        {
            Lanes a0r, a0i, a1r, a1i, a2r, a2i, a3r, a3i, w1r, w1i, w2r, w2i, w3r, w3i;
            loadInto (a0r, r0 + j), loadInto (a0i, i0 + j);
            loadInto (a1r, r0 + q + j), loadInto (a1i, i0 + q + j);
            loadInto (a2r, r0 + 2 * q + j), loadInto (a2i, i0 + 2 * q + j);
            loadInto (a3r, r0 + 3 * q + j), loadInto (a3i, i0 + 3 * q + j);
            loadInto (w1r, twiddle + j), loadInto (w1i, twiddle + q + j);
            loadInto (w2r, twiddle + 2 * q + j), loadInto (w2i, twiddle + 3 * q + j);
            loadInto (w3r, twiddle + 4 * q + j), loadInto (w3i, twiddle + 5 * q + j);

            const Lanes t1r = a1r * w1r - a1i * w1i, t1i = a1r * w1i + a1i * w1r;
            const Lanes t2r = a2r * w2r - a2i * w2i, t2i = a2r * w2i + a2i * w2r;
            const Lanes t3r = a3r * w3r - a3i * w3i, t3i = a3r * w3i + a3i * w3r;

            const Lanes s02r = a0r + t2r, s02i = a0i + t2i;
            const Lanes d02r = a0r - t2r, d02i = a0i - t2i;
            const Lanes s13r = t1r + t3r, s13i = t1i + t3i;
            const Lanes d13r = t1r - t3r, d13i = t1i - t3i;

            storeFrom (r0 + j, s02r + s13r);
            storeFrom (i0 + j, s02i + s13i);
            storeFrom (r0 + q + j, d02r + d13i);
            storeFrom (i0 + q + j, d02i - d13r);
            storeFrom (r0 + 2 * q + j, s02r - s13r);
            storeFrom (i0 + 2 * q + j, s02i - s13i);
            storeFrom (r0 + 3 * q + j, d02r - d13i);
            storeFrom (i0 + 3 * q + j, d02i + d13r);
        }
    }
}

// 3. The spectrum of the real input from Z = the transform of z: with A = Z[k] and
// B = conj Z[half - k], 2 X[k] = (A + B) - i w^k (A - B), w = exp (-2 pi i / size). Writes
// |2 X[k]|^2 to power[k] for k = first, first + width, ... while a whole run of `Lanes` bins fits
// below `end` (their partners half - k run downwards, so they are read reversed); returns the
// first bin not written.
template <typename Lanes>
ZVVELL_FFT_INLINE int splitPowers (const float* re, const float* im, int half, const float* cosines, const float* sines,
                                   float* power, int first, int end) noexcept
{
    constexpr int width = widthOf<Lanes>;
    int k = first;

    for (; k + width <= end; k += width)
    {
        Lanes ar, ai, br, bi, c, s;
        loadInto (ar, re + k), loadInto (ai, im + k);
        loadInto (br, re + half - k - (width - 1)), loadInto (bi, im + half - k - (width - 1));
        loadInto (c, cosines + k), loadInto (s, sines + k);

        if constexpr (width == 8)
        {
            br = __builtin_shufflevector (br, br, 7, 6, 5, 4, 3, 2, 1, 0);
            bi = __builtin_shufflevector (bi, bi, 7, 6, 5, 4, 3, 2, 1, 0);
        }
        else
        {
            static_assert (width == 4);
            br = __builtin_shufflevector (br, br, 3, 2, 1, 0);
            bi = __builtin_shufflevector (bi, bi, 3, 2, 1, 0);
        }

        const Lanes sr = ar + br, si = ai - bi;
        const Lanes dr = ai + bi, di = br - ar;
        const Lanes xr = sr + c * dr - s * di;
        const Lanes xi = si + c * di + s * dr;
        storeFrom (power + k, xr * xr + xi * xi);
    }

    return k;
}

// The same for the bins that splitPowers left out, one at a time, and bin 0 (Z[half] = Z[0]):
// |X[k]| = 0.5 sqrt (|2 X[k]|^2).
ZVVELL_FFT_INLINE void splitRemainingBins (const float* re, const float* im, int half, const float* cosines, const float* sines,
                                           float* magnitudes, int first) noexcept
{
    const auto splitOne = [=] (int k)
    {
        const int m = (half - k) & (half - 1);
        const int a = k & (half - 1);
        const float sr = re[a] + re[m], si = im[a] - im[m];
        const float dr = im[a] + im[m], di = re[m] - re[a];
        const float xr = sr + cosines[k] * dr - sines[k] * di;
        const float xi = si + cosines[k] * di + sines[k] * dr;
        magnitudes[k] = 0.5f * std::sqrt (xr * xr + xi * xi);
    };

    for (int k = first; k <= half; ++k)
        splitOne (k);

    splitOne (0);
}

// The form `perform` runs, chosen once at load.
const bool runAvx = zvvell::effects::processorHasAvx();
} // namespace

RealFft::RealFft() noexcept
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    float* twiddle = passTwiddles;

    for (int q = 4; q < half; q *= 4)
    {
        for (int j = 0; j < q; ++j)
        {
            for (int r = 1; r <= 3; ++r)
            {
                const double angle = twoPi * r * j / (4.0 * q);
                twiddle[(2 * r - 2) * q + j] = (float) std::cos (angle);
                twiddle[(2 * r - 1) * q + j] = (float) -std::sin (angle);
            }
        }

        twiddle += 6 * q;
    }

    for (int k = 0; k <= half; ++k)
    {
        const double angle = twoPi * k / size;
        splitCos[k] = (float) std::cos (angle);
        splitSin[k] = (float) -std::sin (angle);
    }

    for (int d = 0; d < quarterOfHalf; ++d)
        firstPassSlot[d] = 4 * reverseBase4 (d, 4);
}

void RealFft::perform (const float* input, float* magnitudes) noexcept
{
    if (runAvx)
        performAvx (input, magnitudes);
    else
        performSse2 (input, magnitudes);
}

void RealFft::performSse2 (const float* input, float* magnitudes) noexcept
{
    firstPass (input, re, im, firstPassSlot, quarterOfHalf);

    const float* twiddle = passTwiddles;

    for (int q = 4; q < half; q *= 4)
    {
        radix4Pass<Quad> (re, im, half, twiddle, q);
        twiddle += 6 * q;
    }

    // Bins 1 .. half - 4 four at a time, then their magnitudes; the rest alone.
    const int end = splitPowers<Quad> (re, im, half, splitCos, splitSin, magnitudes, 1, half - 3);
    const __m128 oneHalf = _mm_set1_ps (0.5f);

    for (int k = 1; k < end; k += 4)
        _mm_storeu_ps (magnitudes + k, _mm_mul_ps (oneHalf, _mm_sqrt_ps (_mm_loadu_ps (magnitudes + k))));

    splitRemainingBins (re, im, half, splitCos, splitSin, magnitudes, end);
}

__attribute__ ((target ("avx"))) void RealFft::performAvx (const float* input, float* magnitudes) noexcept
{
    firstPass (input, re, im, firstPassSlot, quarterOfHalf);

    // The pass with q = 4 four values at a time, the others eight.
    const float* twiddle = passTwiddles;
    radix4Pass<Quad> (re, im, half, twiddle, 4);
    twiddle += 6 * 4;

    for (int q = 16; q < half; q *= 4)
    {
        radix4Pass<Octet> (re, im, half, twiddle, q);
        twiddle += 6 * q;
    }

    // Bins 1 .. half - 4 eight, then four at a time, then their magnitudes; the rest alone.
    int end = splitPowers<Octet> (re, im, half, splitCos, splitSin, magnitudes, 1, half - 3);
    end = splitPowers<Quad> (re, im, half, splitCos, splitSin, magnitudes, end, half - 3);
    int k = 1;

    for (; k + 8 <= end; k += 8)
        _mm256_storeu_ps (magnitudes + k, _mm256_mul_ps (_mm256_set1_ps (0.5f), _mm256_sqrt_ps (_mm256_loadu_ps (magnitudes + k))));

    for (; k < end; k += 4)
        _mm_storeu_ps (magnitudes + k, _mm_mul_ps (_mm_set1_ps (0.5f), _mm_sqrt_ps (_mm_loadu_ps (magnitudes + k))));

    splitRemainingBins (re, im, half, splitCos, splitSin, magnitudes, end);
}
} // namespace zvvell::analysis
