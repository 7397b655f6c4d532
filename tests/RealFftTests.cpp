/*
 * Checks the real FFT's magnitudes against a direct DFT summed in double precision. One test
 * builds a set of signals, from an impulse and silence to noise and sines on and between bins, and
 * sends each through the reference and through a single shared transform object. The first
 * transform writes to a separate buffer and is held to a tolerance; a second, run in place, must
 * then reproduce its values exactly.
 */
#include "engine/RealFft.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using zvvell::analysis::RealFft;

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
            // The sum needs the angle only modulo a full turn, so k * i wraps to a table index.
            // The mask does this only while n is a power of two: k = 3, i = n / 2 gives 3n / 2,
            // which wraps to n / 2, a cosine of -1 either way.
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

    for (int i = 0; i < n; ++i)
        square[(std::size_t) i] = (i / 32) % 2 == 0 ? 1.0f : -1.0f;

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
        // The tolerance scales with the largest bin; the floor of 1 keeps it at 1e-5 for silence,
        // whose peak is 0.
        const double tolerance = 1.0e-5 * std::max (peak, 1.0);

        // A magnitude is never negative, so -1 marks bins the transform failed to write.
        std::vector<float> magnitudes (RealFft::numMagnitudes, -1.0f);
        fft->perform (c.signal.data(), magnitudes.data());

        int wrongBins = 0;

        // The negated comparison also counts NaN as wrong. Every wrong bin is counted, but only
        // the first three are printed.
        for (int k = 0; k < RealFft::numMagnitudes; ++k)
            if (! (std::abs (magnitudes[(std::size_t) k] - expected[(std::size_t) k]) <= tolerance) && ++wrongBins <= 3)
                ADD_FAILURE() << "bin " << k << ": " << magnitudes[(std::size_t) k] << ", expected " << expected[(std::size_t) k];

        EXPECT_EQ (wrongBins, 0);

        // In place, as the analysis uses it: the same values.
        auto inPlace = c.signal;
        fft->perform (inPlace.data(), inPlace.data());

        for (int k = 0; k < RealFft::numMagnitudes; ++k)
            ASSERT_EQ (inPlace[(std::size_t) k], magnitudes[(std::size_t) k]) << "bin " << k;
    }
}
} // namespace
