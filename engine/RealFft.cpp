/*
 * Turns 2048 real samples into the magnitudes of bins 0 to 1024, unscaled and without a window, by
 * way of a complex transform of half that length. The constructor fills the tables that perform
 * reads. perform then runs three stages in order: a first pass that also reorders the input, four
 * twiddled passes in place in re and im, and a split that recovers the real signal's spectrum. The
 * Quad helpers hide whether SSE2 is present. Because re and im are working memory of the object,
 * one object can serve only one call at a time.
 */
#include "engine/RealFft.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace zvvell::analysis
{
namespace
{
// Four floats handled at once: SSE registers where the target has them, plain arrays otherwise.
#if defined(__SSE2__)
struct Quad
{
    __m128 v;
};

// Unaligned access is needed because the split stage starts at index 1 and the caller's arrays
// come with no alignment promise.
inline Quad load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
inline void store (float* p, Quad a) noexcept { _mm_storeu_ps (p, a.v); }
inline Quad operator+ (Quad a, Quad b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline Quad operator- (Quad a, Quad b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline Quad operator* (Quad a, Quad b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline Quad squareRoot (Quad a) noexcept { return { _mm_sqrt_ps (a.v) }; }

// Lanes in the opposite order.
inline Quad reversed (Quad a) noexcept { return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (0, 1, 2, 3)) }; }

// The even and the odd elements of p[0 .. 7].
inline void deinterleave (const float* p, Quad& even, Quad& odd) noexcept
{
    const __m128 a = _mm_loadu_ps (p);
    const __m128 b = _mm_loadu_ps (p + 4);
    // The shuffle fills its two low lanes from a and its two high lanes from b, so elements 0 .. 7
    // give 0 2 4 6 here and 1 3 5 7 below.
    even.v = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0));
    odd.v = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
}

// Rows become columns.
inline void transpose (Quad& a, Quad& b, Quad& c, Quad& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}
#else
struct Quad
{
    float v[4];
};

template <typename Op>
inline Quad eachLane (Quad a, Quad b, Op op) noexcept
{
    Quad r;

    for (int i = 0; i < 4; ++i)
        r.v[i] = op (a.v[i], b.v[i]);

    return r;
}

inline Quad load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }

inline void store (float* p, Quad a) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = a.v[i];
}

inline Quad operator+ (Quad a, Quad b) noexcept { return eachLane (a, b, [] (float x, float y) { return x + y; }); }
inline Quad operator- (Quad a, Quad b) noexcept { return eachLane (a, b, [] (float x, float y) { return x - y; }); }
inline Quad operator* (Quad a, Quad b) noexcept { return eachLane (a, b, [] (float x, float y) { return x * y; }); }
inline Quad squareRoot (Quad a) noexcept { return { { std::sqrt (a.v[0]), std::sqrt (a.v[1]), std::sqrt (a.v[2]), std::sqrt (a.v[3]) } }; }
inline Quad reversed (Quad a) noexcept { return { { a.v[3], a.v[2], a.v[1], a.v[0] } }; }

inline void deinterleave (const float* p, Quad& even, Quad& odd) noexcept
{
    even = { { p[0], p[2], p[4], p[6] } };
    odd = { { p[1], p[3], p[5], p[7] } };
}

inline void transpose (Quad& a, Quad& b, Quad& c, Quad& d) noexcept
{
    // The rows are copied first because a to d are both source and destination; writing a column
    // directly would overwrite elements still to be read.
    const Quad rows[4] { a, b, c, d };
    Quad* columns[4] { &a, &b, &c, &d };

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            columns[i]->v[j] = rows[j].v[i];
}
#endif

inline Quad broadcast (float x) noexcept
{
    const float lanes[4] { x, x, x, x };
    return load (lanes);
}

// The base-4 digit reversal of `value`, which has `digits` digits.
int reverseBase4 (int value, int digits) noexcept
{
    int reversed = 0;

    for (int i = 0; i < digits; ++i)
    {
        // The lowest digit comes off first and ends up highest: with four digits, 6 = 0012 becomes
        // 2100 = 2 x 64 + 16 = 144.
        reversed = reversed * 4 + (value & 3);
        value >>= 2;
    }

    return reversed;
}
} // namespace

RealFft::RealFft() noexcept
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    float* twiddle = passTwiddles;

    // Each later pass (q = 4, 16, 64, 256) has its own run of 6q floats: q cosines and q negated
    // sines for r = 1, then the same for r = 2 and r = 3. perform walks the table with the same
    // steps, so the two loops must change together.
    for (int q = 4; q < half; q *= 4)
    {
        for (int j = 0; j < q; ++j)
        {
            for (int r = 1; r <= 3; ++r)
            {
                // Each angle is computed afresh in double and rounded once, so no error builds up
                // along the table. For q = 4, r = 3, j = 2 it is 2 pi x 6 / 16.
                const double angle = twoPi * r * j / (4.0 * q);
                twiddle[(2 * r - 2) * q + j] = (float) std::cos (angle);
                twiddle[(2 * r - 1) * q + j] = (float) -std::sin (angle);
            }
        }

        twiddle += 6 * q;
    }

    // Entry half is included because the real spectrum has one bin more than the complex transform
    // has points.
    for (int k = 0; k <= half; ++k)
    {
        const double angle = twoPi * k / size;
        splitCos[k] = (float) std::cos (angle);
        splitSin[k] = (float) -std::sin (angle);
    }

    // The start of the four slots that butterfly d fills: d = 1 reverses to 64, so its results go
    // to slots 256 to 259. The 4 digits match quarterOfHalf = 4^4.
    for (int d = 0; d < quarterOfHalf; ++d)
        firstPassSlot[d] = 4 * reverseBase4 (d, 4);
}

// The input is read only in the first stage and the magnitudes are written only in the last. A
// constant input of 1 gives 2048 in bin 0.
void RealFft::perform (const float* input, float* magnitudes) noexcept
{
    // 1. Complex sample n is z[n] = input[2n] + i input[2n + 1]. In base-4 digit-reversed order
    // each run of four slots takes z[d], z[d + 256], z[d + 512] and z[d + 768]; the first radix-4
    // pass (no twiddles) transforms them straight into their slots.
    for (int d = 0; d < quarterOfHalf; d += 4)
    {
        Quad zr[4], zi[4];

        // Each lane is a separate butterfly, for d to d + 3, and r picks its leg.
        for (int r = 0; r < 4; ++r)
            deinterleave (input + 2 * (d + r * quarterOfHalf), zr[r], zi[r]);

        const Quad s02r = zr[0] + zr[2], s02i = zi[0] + zi[2];
        const Quad d02r = zr[0] - zr[2], d02i = zi[0] - zi[2];
        const Quad s13r = zr[1] + zr[3], s13i = zi[1] + zi[3];
        const Quad d13r = zr[1] - zr[3], d13i = zi[1] - zi[3];

        // Multiplying x + iy by -i gives y - ix, so output 1 adds d13i to the real part and
        // subtracts d13r from the imaginary part; output 3 has the signs the other way round.
        Quad yr[4] { s02r + s13r, d02r + d13i, s02r - s13r, d02r - d13i };
        Quad yi[4] { s02i + s13i, d02i - d13r, s02i - s13i, d02i + d13r };

        // Until here yr[m] holds output m of four butterflies. Afterwards yr[lane] holds outputs 0
        // to 3 of butterfly d + lane, ready for its four neighbouring slots.
        transpose (yr[0], yr[1], yr[2], yr[3]);
        transpose (yi[0], yi[1], yi[2], yi[3]);

        for (int lane = 0; lane < 4; ++lane)
        {
            const int slot = firstPassSlot[d + lane];
            store (re + slot, yr[lane]);
            store (im + slot, yi[lane]);
        }
    }

    // 2. The radix-4 passes: four transforms of q points each become one of 4q points,
    // X[j + mq] = sum over r of w^rj F_r[j] (-i)^rm.
    const float* twiddle = passTwiddles;

    for (int q = 4; q < half; q *= 4)
    {
        for (int block = 0; block < half; block += 4 * q)
        {
            float* r0 = re + block;
            float* i0 = im + block;

            // q is a multiple of four, so a Quad never crosses into the next quarter. All four
            // legs are loaded before the first store, which lets the results overwrite them.
            for (int j = 0; j < q; j += 4)
            {
                const Quad a0r = load (r0 + j), a0i = load (i0 + j);
                const Quad a1r = load (r0 + q + j), a1i = load (i0 + q + j);
                const Quad a2r = load (r0 + 2 * q + j), a2i = load (i0 + 2 * q + j);
                const Quad a3r = load (r0 + 3 * q + j), a3i = load (i0 + 3 * q + j);

                const Quad w1r = load (twiddle + j), w1i = load (twiddle + q + j);
                const Quad w2r = load (twiddle + 2 * q + j), w2i = load (twiddle + 3 * q + j);
                const Quad w3r = load (twiddle + 4 * q + j), w3i = load (twiddle + 5 * q + j);

                // Leg 0 has the twiddle 1, so it has no table entry and no product.
                const Quad t1r = a1r * w1r - a1i * w1i, t1i = a1r * w1i + a1i * w1r;
                const Quad t2r = a2r * w2r - a2i * w2i, t2i = a2r * w2i + a2i * w2r;
                const Quad t3r = a3r * w3r - a3i * w3i, t3i = a3r * w3i + a3i * w3r;

                const Quad s02r = a0r + t2r, s02i = a0i + t2i;
                const Quad d02r = a0r - t2r, d02i = a0i - t2i;
                const Quad s13r = t1r + t3r, s13i = t1i + t3i;
                const Quad d13r = t1r - t3r, d13i = t1i - t3i;

                store (r0 + j, s02r + s13r);
                store (i0 + j, s02i + s13i);
                store (r0 + q + j, d02r + d13i);
                store (i0 + q + j, d02i - d13r);
                store (r0 + 2 * q + j, s02r - s13r);
                store (i0 + 2 * q + j, s02i - s13i);
                store (r0 + 3 * q + j, d02r - d13i);
                store (i0 + 3 * q + j, d02i + d13r);
            }
        }

        twiddle += 6 * q;
    }

    // 3. The spectrum of the real input from Z = the transform of z: with A = Z[k] and
    // B = conj Z[half - k] (Z[half] = Z[0]), 2 X[k] = (A + B) - i w^k (A - B), w = exp (-2 pi i / size).
    const auto splitOne = [this, magnitudes] (int k)
    {
        // The mask wraps index half to 0, so bins 0 and half both pair Z[0] with itself: Z[0] = 3
        // + i gives 4 in bin 0 and 2 in bin half.
        const int m = (half - k) & (half - 1);
        const int a = k & (half - 1);
        const float sr = re[a] + re[m], si = im[a] - im[m];
        const float dr = im[a] + im[m], di = re[m] - re[a];
        const float xr = sr + splitCos[k] * dr - splitSin[k] * di;
        const float xi = si + splitCos[k] * di + splitSin[k] * dr;
        magnitudes[k] = 0.5f * std::sqrt (xr * xr + xi * xi);
    };

    // Bins 1 .. half - 4 four at a time (their partners half - k run downwards), the rest alone.
    const Quad oneHalf = broadcast (0.5f);
    int k = 1;

    // The last round starts at k = 1017 and leaves bins 1021 to 1024 to splitOne; one more round
    // would need Z[1024], which exists only as the wrapped Z[0].
    for (; k + 4 <= half - 3; k += 4)
    {
        const Quad ar = load (re + k), ai = load (im + k);
        // For k = 1 the partners are 1023, 1022, 1021 and 1020: they are loaded upwards from 1020
        // and then reversed to line up with the lanes of ar.
        const Quad br = reversed (load (re + half - k - 3)), bi = reversed (load (im + half - k - 3));
        const Quad c = load (splitCos + k), s = load (splitSin + k);

        const Quad sr = ar + br, si = ai - bi;
        const Quad dr = ai + bi, di = br - ar;
        const Quad xr = sr + c * dr - s * di;
        const Quad xi = si + c * di + s * dr;
        store (magnitudes + k, oneHalf * squareRoot (xr * xr + xi * xi));
    }

    for (; k <= half; ++k)
        splitOne (k);

    splitOne (0);
}
} // namespace zvvell::analysis
