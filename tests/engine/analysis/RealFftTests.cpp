/*
 * Checks the real-input FFT against two references built here. A double-precision DFT sum shows
 * that the magnitudes are right within a tolerance, and a scalar replay of the radix-4 steps shows
 * that the SSE2, AVX and default forms agree with it bit for bit. Each test feeds a table of
 * signals through one shared transform object, first into a separate array and then in place, so
 * leftover state or overlapping buffers would show up as a mismatch.
 */
#include "engine/dsp/LaneMath.h"
#include "engine/analysis/RealFft.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using zvvell::analysis::RealFft;

// The index masks below need a power of two, and the radix-4 reference also needs n / 2 to be a
// power of four: 2048 / 2 = 1024 = 4^5.
constexpr int n = RealFft::size;

// |X[k]| for k = 0 .. n / 2 by the plain DFT sum in double precision.
std::vector<double> dftMagnitudes (const std::vector<float>& x)
{
    std::vector<double> cosines (n), sines (n);

    for (int i = 0; i < n; ++i)
    {
        cosines[(std::size_t) i] = std::cos (zvvell::test::twoPi * i / n);
        sines[(std::size_t) i] = std::sin (zvvell::test::twoPi * i / n);
    }

    std::vector<double> out (RealFft::numMagnitudes);

    for (int k = 0; k < RealFft::numMagnitudes; ++k)
    {
        double re = 0.0, im = 0.0;

        for (int i = 0; i < n; ++i)
        {
            // Cosine and sine repeat every n steps, so masking the product picks the exact table
            // entry with no large angle to round. With n = 2048, k = 3 and i = 1000 give 3000 &
            // 2047 = 952.
            const auto turn = (std::size_t) ((k * i) & (n - 1));
            re += x[(std::size_t) i] * cosines[turn];
            im -= x[(std::size_t) i] * sines[turn];
        }

        out[(std::size_t) k] = std::hypot (re, im);
    }

    return out;
}

TEST (RealFft, MagnitudesMatchThePlainDftForEveryBin)
{
    std::vector<float> impulse (n, 0.0f), dc (n, 0.5f), silence (n, 0.0f), square (n);
    impulse[5] = 1.0f; // an odd sample: lands in the imaginary half of the packed input

    // One period is 64 samples, a divisor of n, so the energy falls exactly on odd multiples of
    // bin n / 64.
    for (int i = 0; i < n; ++i)
        square[(std::size_t) i] = (i / 32) % 2 == 0 ? 1.0f : -1.0f;

    // With n as the sample rate, a frequency equals its bin number, so 257.5 lies halfway between
    // two bins and leaks into many others.
    auto offBin = zvvell::test::makeSine (257.5, n, 0.8f, n);
    auto offBinShifted = zvvell::test::makeSine (601.3, n, 0.3f, n, 17);

    for (std::size_t i = 0; i < offBin.size(); ++i)
        offBin[i] += offBinShifted[i];

    const struct
    {
        const char* what;
        std::vector<float> signal;
    } cases[] = {
        { "impulse at sample 5", impulse },
        { "DC", dc },
        { "sine centred on bin 100", zvvell::test::makeSine (100.0, n, 1.0f, n) },
        { "sine centred on bin 1023", zvvell::test::makeSine (1023.0, n, 1.0f, n, 3) },
        { "two sines between bins", offBin },
        { "white noise", zvvell::test::makeNoise (1.0f, n) },
        { "silence", silence },
        { "full-scale square", square },
    };

    // One object for every case: its scratch must carry nothing from one transform to the next.
    auto fft = std::make_unique<RealFft>();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto expected = dftMagnitudes (c.signal);
        const double peak = *std::max_element (expected.begin(), expected.end());
        // The error allowed scales with the largest bin, since rounding from a strong bin reaches
        // weak ones. The floor of 1.0 leaves silence a tolerance of 1e-5 instead of zero.
        const double tolerance = 1.0e-5 * std::max (peak, 1.0);

        // No magnitude can be negative, so a bin the transform fails to write is caught, even for
        // silence.
        std::vector<float> magnitudes (RealFft::numMagnitudes, -1.0f);
        fft->perform (c.signal.data(), magnitudes.data());

        int wrongBins = 0;

        // The negated <= also counts a NaN as wrong. Every wrong bin is counted, but only the
        // first three are printed.
        for (int k = 0; k < RealFft::numMagnitudes; ++k)
            if (! (std::abs (magnitudes[(std::size_t) k] - expected[(std::size_t) k]) <= tolerance) && ++wrongBins <= 3)
                ADD_FAILURE() << "bin " << k << ": " << magnitudes[(std::size_t) k] << ", expected " << expected[(std::size_t) k];

        EXPECT_EQ (wrongBins, 0);

        // In place, as the analysis uses it: the same values.
        auto inPlace = c.signal;
        // The buffer holds n samples, and the magnitudes overwrite its first n / 2 + 1 entries.
        fft->perform (inPlace.data(), inPlace.data());

        for (int k = 0; k < RealFft::numMagnitudes; ++k)
            ASSERT_EQ (inPlace[(std::size_t) k], magnitudes[(std::size_t) k]) << "bin " << k;
    }
}
// The transform's steps one value at a time, in the order the class takes them: the packed
// complex input in base-4 digit-reversed order through four-point transforms, the radix-4 passes
// with their twiddles rounded to float, and the split into the real input's spectrum.
std::vector<float> plainStepMagnitudes (const std::vector<float>& x)
{
    constexpr int half = n / 2;
    constexpr int quarter = half / 4;
    std::vector<float> re (half), im (half), out (RealFft::numMagnitudes);

    for (int d = 0; d < quarter; ++d)
    {
        float zr[4], zi[4];

        for (int r = 0; r < 4; ++r)
        {
            // Even samples become real parts and odd samples imaginary parts, so n real values fit
            // a complex transform of half the length. The four inputs of a group lie a quarter of
            // that length apart.
            zr[r] = x[(std::size_t) (2 * (d + r * quarter))];
            zi[r] = x[(std::size_t) (2 * (d + r * quarter) + 1)];
        }

        const float s02r = zr[0] + zr[2], s02i = zi[0] + zi[2], d02r = zr[0] - zr[2], d02i = zi[0] - zi[2];
        const float s13r = zr[1] + zr[3], s13i = zi[1] + zi[3], d13r = zr[1] - zr[3], d13i = zi[1] - zi[3];
        // Outputs 1 and 3 take d13 times -i and +i, which is just a swap of parts and a sign
        // change, so no multiplication adds rounding.
        const float yr[4] { s02r + s13r, d02r + d13i, s02r - s13r, d02r - d13i };
        const float yi[4] { s02i + s13i, d02i - d13r, s02i - s13i, d02i + d13r };

        int slot = 0;

        // Reverses the four base-4 digits of d, enough for d up to 255. For d = 6 the digits from
        // the lowest are 2, 1, 0, 0, giving slot 2, 9, 36, then 144, so the group lands at 576 to
        // 579.
        for (int digits = 0, value = d; digits < 4; ++digits, value >>= 2)
            slot = slot * 4 + (value & 3);

        for (int m = 0; m < 4; ++m)
        {
            re[(std::size_t) (4 * slot + m)] = yr[m];
            im[(std::size_t) (4 * slot + m)] = yi[m];
        }
    }

    // With half = 1024, q runs through 4, 16, 64 and 256, each pass joining four finished
    // transforms of length q into one of length 4q.
    for (int q = 4; q < half; q *= 4)
    {
        for (int block = 0; block < half; block += 4 * q)
        {
            for (int j = 0; j < q; ++j)
            {
                float ar[4], ai[4], tr[4], ti[4];

                for (int r = 0; r < 4; ++r)
                {
                    ar[r] = re[(std::size_t) (block + r * q + j)];
                    ai[r] = im[(std::size_t) (block + r * q + j)];
                }

                tr[0] = ar[0];
                ti[0] = ai[0];

                for (int r = 1; r < 4; ++r)
                {
                    // The angle is worked out in double and rounded once as a float factor. For q
                    // = 4, r = 2, j = 1 it is pi / 4.
                    const double angle = zvvell::test::twoPi * r * j / (4.0 * q);
                    const float wr = (float) std::cos (angle), wi = (float) -std::sin (angle);
                    // Each product and sum must round separately, in this order. A fused
                    // multiply-add could change the last bit and break the exact comparison.
                    tr[r] = ar[r] * wr - ai[r] * wi;
                    ti[r] = ar[r] * wi + ai[r] * wr;
                }

                const float s02r = tr[0] + tr[2], s02i = ti[0] + ti[2], d02r = tr[0] - tr[2], d02i = ti[0] - ti[2];
                const float s13r = tr[1] + tr[3], s13i = ti[1] + ti[3], d13r = tr[1] - tr[3], d13i = ti[1] - ti[3];
                const float yr[4] { s02r + s13r, d02r + d13i, s02r - s13r, d02r - d13i };
                const float yi[4] { s02i + s13i, d02i - d13r, s02i - s13i, d02i + d13r };

                for (int m = 0; m < 4; ++m)
                {
                    re[(std::size_t) (block + m * q + j)] = yr[m];
                    im[(std::size_t) (block + m * q + j)] = yi[m];
                }
            }
        }
    }

    for (int k = 0; k <= half; ++k)
    {
        // The masks wrap both k = 0 and k = half to element 0, where the formulas reduce to |re +
        // im| for DC and |re - im| for the top bin.
        const auto a = (std::size_t) (k & (half - 1)), m = (std::size_t) ((half - k) & (half - 1));
        const double angle = zvvell::test::twoPi * k / n;
        const float c = (float) std::cos (angle), s = (float) -std::sin (angle);
        // The sum of Z[k] and the conjugate of Z[half - k] is twice the even samples' spectrum.
        // The next line's difference, times -i, is twice the odd samples', and the final 0.5
        // removes the doubling.
        const float sr = re[a] + re[m], si = im[a] - im[m];
        const float dr = im[a] + im[m], di = re[m] - re[a];
        const float xr = sr + c * dr - s * di;
        const float xi = si + c * di + s * dr;
        out[(std::size_t) k] = 0.5f * std::sqrt (xr * xr + xi * xi);
    }

    return out;
}

// Comparing bits tells +0 from -0 and lets identical NaNs match, which float equality does not.
std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

// Both forms give the plain steps' magnitudes to the bit, for every bin, on signals whose
// roundings differ from bin to bin (noise, sines off the bins, a few huge and tiny values), in
// place and from a separate array, and the object carries nothing from one transform to the next.
TEST (RealFft, BothFormsEqualThePlainStepsToTheBit)
{
    auto mixed = zvvell::test::makeNoise (0.3f, n, 99u);
    // Large enough to swamp the noise, yet its squares stay finite: the undivided value is near
    // 6e18, and its square of 3.6e37 is below the float maximum of about 3.4e38.
    mixed[3] = 3.0e18f;
    mixed[1500] = -7.0e-30f;
    mixed[2047] = 1.0e-42f; // a denormal
    auto sines = zvvell::test::makeSine (55.0, 48000.0, 0.5f, n);
    const auto overtone = zvvell::test::makeSine (1234.5, 48000.0, 0.01f, n, 11);

    for (std::size_t i = 0; i < sines.size(); ++i)
        sines[i] += overtone[i];

    const struct
    {
        const char* what;
        std::vector<float> signal;
    } cases[] = {
        { "white noise", zvvell::test::makeNoise (1.0f, n) },
        { "noise with huge and tiny values", mixed },
        { "bass sine with a quiet overtone", sines },
        { "silence", std::vector<float> (n, 0.0f) },
    };

    using Form = void (RealFft::*) (const float*, float*) noexcept;
    const struct
    {
        const char* name;
        Form form;
        bool available;
    } forms[] = {
        { "SSE2", &RealFft::performSse2, true },
        { "AVX", &RealFft::performAvx, zvvell::effects::processorHasAvx() },
        { "the machine's own", &RealFft::perform, true },
    };

    auto fft = std::make_unique<RealFft>();

    for (const auto& c : cases)
    {
        const auto expected = plainStepMagnitudes (c.signal);

        for (const auto& f : forms)
        {
            // Running AVX instructions on a processor without them would crash the test program.
            if (! f.available)
                continue;

            SCOPED_TRACE (std::string (c.what) + ", " + f.name + " form");
            std::vector<float> magnitudes (RealFft::numMagnitudes, -1.0f);
            ((*fft).*(f.form)) (c.signal.data(), magnitudes.data());
            // A fresh copy for each form, because the in-place call destroys its input.
            auto inPlace = c.signal;
            ((*fft).*(f.form)) (inPlace.data(), inPlace.data());

            for (int k = 0; k < RealFft::numMagnitudes; ++k)
            {
                ASSERT_EQ (bitsOf (magnitudes[(std::size_t) k]), bitsOf (expected[(std::size_t) k])) << "bin " << k;
                ASSERT_EQ (bitsOf (inPlace[(std::size_t) k]), bitsOf (expected[(std::size_t) k])) << "bin " << k << " in place";
            }
        }
    }

    // Comes after the loop so that the other forms are still compared before the test is reported
    // as skipped.
    if (! zvvell::effects::processorHasAvx())
        GTEST_SKIP() << "no AVX here: only the SSE2 form was checked";
}
} // namespace
