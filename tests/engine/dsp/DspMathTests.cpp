#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

// The shared DSP helpers: the fast tanh every saturator uses, and the one-pole coefficients.
namespace
{
using namespace zvvell::effects;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST (FastTanh, MatchesTanhAcrossTheRangeOfArguments)
{
    // Around the switch from the series to the exponential form (0.1), through the knee of the
    // curve, up to where it saturates and beyond the clamp at 15; tiny and subnormal arguments
    // must keep their value (tanh x = x there), not collapse to 0.
    const float cases[] = { 0.0f, 1.0e-38f, 1.0e-40f, 1.0e-20f, 1.0e-7f, 0.001f, 0.0999999f, 0.1f, 0.1000001f,
                            0.25f, 0.5f, 0.9f, 1.0f, 1.7f, 2.3f, 3.0f, 5.0f, 8.38453f, 9.0f, 14.99f, 15.0f,
                            15.01f, 40.0f, 1.0e10f, std::numeric_limits<float>::max() };

    for (const float magnitude : cases)
    {
        for (const float x : { magnitude, -magnitude })
        {
            const double exact = std::tanh ((double) x);
            const float y = fastTanh (x);
            EXPECT_NEAR (y, exact, 1.0e-6) << "x = " << x;

            if (std::abs (x) < 0.5f && x != 0.0f)
            {
                EXPECT_NEAR (y / exact, 1.0, 1.0e-6) << "relative error at x = " << x;
            }
        }
    }
}

TEST (FastTanh, StaysWithinOneMillionthOnADenseSweepAndNeverPassesOne)
{
    double worst = 0.0;
    float worstAt = 0.0f;

    for (float x = -20.0f; x <= 20.0f; x += 0.000731f)
    {
        const float y = fastTanh (x);
        const double error = std::abs ((double) y - std::tanh ((double) x));

        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }

        ASSERT_LE (std::abs (y), 1.0f) << "x = " << x;
    }

    EXPECT_LT (worst, 1.0e-6) << "worst at x = " << worstAt;
}

TEST (FastTanh, HandlesSignedZeroInfinityAndNaN)
{
    EXPECT_EQ (fastTanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (fastTanh (-0.0f)));
    EXPECT_EQ (fastTanh (inf), 1.0f);
    EXPECT_EQ (fastTanh (-inf), -1.0f);
    EXPECT_TRUE (std::isnan (fastTanh (nan)));
    EXPECT_TRUE (std::isnan (fastTanh (-nan)));
}

TEST (OnePoleCoefficients, TimeConstantReachesSixtyThreePercentAfterItsTime)
{
    // A one-pole step response with the coefficient of T ms is 1 - 1/e after T ms (within half a
    // sample's rounding and the single-precision coefficient).
    const struct
    {
        double ms, rate;
    } cases[] = { { 2.0, 48000.0 }, { 85.0, 44100.0 }, { 105.0, 96000.0 }, { 0.5, 22050.0 } };

    for (const auto& c : cases)
    {
        const float a = timeCoefficient (c.ms, c.rate);
        const auto samples = (int) std::lround (c.ms * 0.001 * c.rate);
        double y = 0.0;

        for (int i = 0; i < samples; ++i)
            y = a * y + (1.0 - a);

        EXPECT_NEAR (y, 1.0 - std::exp (-1.0), 0.5 / samples + 5.0e-4) << c.ms << " ms at " << c.rate;
    }
}

TEST (OnePoleCoefficients, UnusableRatesGiveStableCoefficients)
{
    // Every coefficient must stay a usable one-pole (0..1, finite) whatever the host reported.
    for (const double given : { 0.0, -48000.0, 0.5, std::numeric_limits<double>::quiet_NaN() })
    {
        const double rate = moduleRate (given);
        EXPECT_EQ (rate, 1.0) << given;

        for (const float c : { timeCoefficient (10.0, rate), secondsCoefficient (0.01, rate), glideStep (10.0, rate),
                               cutoffCoefficient (1100.0, rate), poleCoefficient (220.0, rate) })
        {
            EXPECT_TRUE (std::isfinite (c)) << given;
            EXPECT_GE (c, 0.0f) << given;
            EXPECT_LE (c, 1.0f) << given;
        }
    }
}
} // namespace

namespace
{
TEST (FastSin, MatchesSinOverThePhasesTheOscillatorsUse)
{
    // Oscillators pass 0..4 pi, the chorus a phase shifted by up to a quarter turn either way;
    // beyond that the reduction must still hold for many turns. Rounded to single precision (as
    // every caller uses it) the result must equal the library's.
    double worst = 0.0;
    double worstAt = 0.0;
    int singleMismatches = 0;

    for (double x = -40.0; x < 40.0; x += 0.000317)
    {
        const double error = std::abs (zvvell::effects::fastSin (x) - std::sin (x));

        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }

        singleMismatches += (float) zvvell::effects::fastSin (x) != (float) std::sin (x) ? 1 : 0;
    }

    EXPECT_LT (worst, 1.0e-13) << "worst at x = " << worstAt;
    EXPECT_EQ (singleMismatches, 0);

    for (const double x : { 0.0, zvvell::effects::pi / 2.0, zvvell::effects::pi, 1.5 * zvvell::effects::pi,
                            zvvell::effects::twoPi, -zvvell::effects::pi / 2.0, 1.0e-300, 1234.5678, -9876.54321 })
    {
        EXPECT_NEAR (zvvell::effects::fastSin (x), std::sin (x), 1.0e-11) << "x = " << x;
    }
}

TEST (FastSin, NonFiniteArgumentsGiveNaN)
{
    for (const double x : { (double) nan, (double) inf, (double) -inf })
        EXPECT_TRUE (std::isnan (zvvell::effects::fastSin (x))) << x;
}
} // namespace

namespace
{
using namespace zvvell::effects;

// The four-lane tanh against the exact value, each argument tried in every lane beside awkward
// neighbours (a lane must not depend on the others).
TEST (TanhLanes, MatchesTanhInEveryLaneAndKeepsInfinityAndNaN)
{
    const float neighbours[4] = { nan, 40.0f, -0.0f, 1.0e-40f };

    double worst = 0.0;
    float worstAt = 0.0f;

    for (float x = -20.0f; x <= 20.0f; x += 0.000731f)
    {
        for (int lane = 0; lane < floatLaneCount; ++lane)
        {
            alignas (16) float in[4], out[4];
            std::copy (std::begin (neighbours), std::end (neighbours), in);
            in[lane] = x;
            storeLanes (out, tanhLanes (loadLanes (in)));

            const double error = std::abs ((double) out[lane] - std::tanh ((double) x));

            if (error > worst)
            {
                worst = error;
                worstAt = x;
            }

            ASSERT_LE (std::abs (out[lane]), 1.0f) << "x = " << x;
        }
    }

    EXPECT_LT (worst, 2.0e-7) << "worst at x = " << worstAt;

    alignas (16) float specials[4] = { inf, -inf, nan, -0.0f }, results[4];
    storeLanes (results, tanhLanes (loadLanes (specials)));
    EXPECT_EQ (results[0], 1.0f);
    EXPECT_EQ (results[1], -1.0f);
    EXPECT_TRUE (std::isnan (results[2]));
    EXPECT_EQ (results[3], 0.0f);
    EXPECT_TRUE (std::signbit (results[3]));

    // Tiny arguments keep their value (tanh x = x), relative error stays small near the switch at 0.1.
    alignas (16) float small[4] = { 1.0e-20f, -1.0e-7f, 0.0999999f, 0.1000001f }, smallOut[4];
    storeLanes (smallOut, tanhLanes (loadLanes (small)));

    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NEAR (smallOut[lane] / std::tanh ((double) small[lane]), 1.0, 1.0e-6) << small[lane];
}
} // namespace

namespace
{
// The two-lane sine must give exactly fastSin's result in both lanes, so that modules computing
// two sines at once sound the same as one at a time.
TEST (FastSinLanes, EqualsFastSinBitForBitInBothLanes)
{
    const double specials[] = { 0.0, -0.0, 1.0e-300, pi / 2.0, pi, twoPi, 4.0 * pi - 1.0e-12, -3.0, 1.0e4,
                                std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    std::vector<double> arguments (std::begin (specials), std::end (specials));

    for (double x = -20.0; x < 20.0; x += 0.000917)
        arguments.push_back (x);

    for (std::size_t n = 0; n + 1 < arguments.size(); ++n)
    {
        alignas (16) double in[2] = { arguments[n], arguments[n + 1] }, out[2];
        _mm_store_pd (out, fastSinLanes (_mm_load_pd (in)));

        for (int lane = 0; lane < 2; ++lane)
        {
            const double expected = fastSin (in[lane]);

            if (std::isnan (expected))
                ASSERT_TRUE (std::isnan (out[lane])) << in[lane];
            else
                ASSERT_EQ (std::memcmp (&out[lane], &expected, sizeof (double)), 0) << "x = " << in[lane] << ": " << out[lane] << " vs " << expected;
        }
    }
}
} // namespace

namespace
{
// The rational four-lane tanh the drive uses, against the exact value over a dense sweep (each
// argument in every lane beside awkward neighbours), with its stated bounds: 4.2e-7 absolute,
// 3e-7 relative for normal arguments below 0.5, never beyond +-1, odd, and NaN, infinities and
// signed zero handled.
TEST (TanhRationalLanes, StaysWithinItsBoundOfTanhInEveryLane)
{
    const float neighbours[4] = { nan, 40.0f, -0.0f, 1.0e-40f };

    double worst = 0.0, worstRelative = 0.0;
    float worstAt = 0.0f, worstRelativeAt = 0.0f;

    for (float x = -20.0f; x <= 20.0f; x += 0.000731f)
    {
        for (int lane = 0; lane < floatLaneCount; ++lane)
        {
            alignas (16) float in[4], out[4], mirrored[4];
            std::copy (std::begin (neighbours), std::end (neighbours), in);
            in[lane] = x;
            storeLanes (out, tanhRationalLanes (loadLanes (in)));
            in[lane] = -x;
            storeLanes (mirrored, tanhRationalLanes (loadLanes (in)));

            const double exact = std::tanh ((double) x);
            const double error = std::abs ((double) out[lane] - exact);

            if (error > worst)
            {
                worst = error;
                worstAt = x;
            }

            if (std::abs (x) < 0.5f && x != 0.0f && error / std::abs (exact) > worstRelative)
            {
                worstRelative = error / std::abs (exact);
                worstRelativeAt = x;
            }

            ASSERT_LE (std::abs (out[lane]), 1.0f) << "x = " << x;
            ASSERT_EQ (mirrored[lane], -out[lane]) << "x = " << x;
        }
    }

    EXPECT_LT (worst, 4.2e-7) << "worst at x = " << worstAt;
    EXPECT_LT (worstRelative, 3.0e-7) << "worst at x = " << worstRelativeAt;

    // Close to tanhLanes, the exponential form, everywhere.
    for (float x = -10.0f; x <= 10.0f; x += 0.00137f)
        ASSERT_NEAR (tanhRationalLanes (splatLanes (x))[0], tanhLanes (splatLanes (x))[0], 5.0e-7) << "x = " << x;

    alignas (16) float specials[4] = { inf, -inf, nan, -0.0f }, results[4];
    storeLanes (results, tanhRationalLanes (loadLanes (specials)));
    EXPECT_NEAR (results[0], 1.0f, 1.0e-7f);
    EXPECT_NEAR (results[1], -1.0f, 1.0e-7f);
    EXPECT_TRUE (std::isnan (results[2]));
    EXPECT_EQ (results[3], 0.0f);
    EXPECT_TRUE (std::signbit (results[3]));
}
} // namespace

namespace
{
// The four-lane read of a circular line against the interpolation written out: positions inside
// the line, on the last sample (whose neighbour is the first), at exactly the length (which
// wraps to the first sample) and at 0, in every lane and beside each other.
TEST (ReadLineLanes, InterpolatesNeighboursAndWrapsAtTheEnd)
{
    constexpr int length = 11;
    float line[length];
    for (int i = 0; i < length; ++i)
        line[i] = 0.5f + (float) (i * i) * 0.37f;

    const auto expected = [&line] (float position)
    {
        const int whole = (int) position;
        const int i = whole % length;
        const float frac = position - (float) whole;
        return line[i] + frac * (line[(i + 1) % length] - line[i]);
    };

    const float positions[] = { 0.0f, 0.25f, 3.5f, 9.999f, 10.0f, 10.75f, 11.0f, 5.0f, 1.0e-7f };

    for (const float a : positions)
        for (const float b : positions)
        {
            alignas (16) float in[4] = { a, b, positions[2], b }, out[4];
            storeLanes (out, readLineLanes (line, length, loadLanes (in)));

            for (int lane = 0; lane < 4; ++lane)
            {
                const float want = expected (in[lane]);
                ASSERT_EQ (std::memcmp (&out[lane], &want, sizeof (float)), 0) << "position " << in[lane] << ": " << out[lane] << " vs " << want;
            }
        }
}
} // namespace

namespace
{
using namespace zvvell::effects;

float sinLane (float x, int lane, const float (&neighbours)[4])
{
    alignas (16) float in[4], out[4];
    std::copy (std::begin (neighbours), std::end (neighbours), in);
    in[lane] = x;
    storeLanes (out, sinLanes (loadLanes (in)));
    return out[lane];
}

// The four-lane single-precision sine against the exact sine: a dense sweep over the arguments
// oscillators pass (phases 0..2 pi, three times that for the voices' extra sine) and on to
// |x| = 64, every float in the stretches around 0, pi/2, pi and 2 pi (where the reduction's result
// is smallest or the sign flips), each argument in a lane of its own among awkward neighbours.
TEST (SinLanes, StaysWithinItsBoundOfSinUpToSixtyFourRadians)
{
    const float neighbours[4] = { nan, inf, 1.0e6f, -0.0f };
    constexpr double bound = 1.5e-7;
    double worst = 0.0;
    float worstAt = 0.0f;
    int lane = 0;

    const auto check = [&] (float x)
    {
        const double error = std::abs ((double) sinLane (x, lane, neighbours) - std::sin ((double) x));
        lane = (lane + 1) % floatLaneCount;

        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    };

    for (float x = -64.0f; x <= 64.0f; x += 0.0000713f * std::max (1.0f, std::abs (x)))
        check (x);

    for (const double centre : { 0.0, pi / 2.0, pi, 1.5 * pi, twoPi, -pi, 3.0 * twoPi })
    {
        float x = (float) centre;

        for (int n = 0; n < 20000; ++n)
            x = std::nextafter (x, -inf);

        for (int n = 0; n < 40000; ++n, x = std::nextafter (x, inf))
            check (x);
    }

    EXPECT_LE (worst, bound) << "worst at x = " << worstAt;

    // Small arguments keep their value (sin x = x there).
    for (const float x : { 1.0e-30f, -3.0e-8f, 1.0e-4f })
        EXPECT_NEAR (sinLane (x, 1, neighbours) / x, 1.0f, 2.0e-7f) << "x = " << x;
}

TEST (SinLanes, NonFiniteArgumentsGiveNaN)
{
    alignas (16) float in[4] = { nan, inf, -inf, -nan }, out[4];
    storeLanes (out, sinLanes (loadLanes (in)));

    for (int lane = 0; lane < floatLaneCount; ++lane)
        EXPECT_TRUE (std::isnan (out[lane])) << "lane " << lane;
}

// The four-lane unsigned conversion rounds as static_cast<float> does: every integer below 2^20
// (exact), every one within 4096 of each power of two from 2^24 (where rounding starts, ties to
// even included) and the top 2^20 below 2^32 (which round up to 2^32), and two million scattered
// values with the top bit set or not, four different ones to a register.
TEST (Uint32ToFloatLanes, RoundsEveryLaneAsTheScalarConversion)
{
    std::vector<std::uint32_t> values;

    for (std::uint32_t v = 0; v < (1u << 20); ++v)
        values.push_back (v);

    for (int bit = 24; bit < 32; ++bit)
        for (std::uint32_t d = 0; d < 8192; ++d)
            values.push_back ((1u << bit) - 4096u + d);

    for (std::uint32_t v = 0; v < (1u << 20); ++v)
        values.push_back (0xffffffffu - v);

    std::uint64_t state = 12345;

    for (int n = 0; n < 2000000; ++n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        values.push_back ((std::uint32_t) (state >> 32));
    }

    for (std::size_t i = 0; i + 4 <= values.size(); i += 4)
    {
        const IntLanes bits { (std::int32_t) values[i], (std::int32_t) values[i + 1], (std::int32_t) values[i + 2], (std::int32_t) values[i + 3] };
        const FloatLanes converted = uint32ToFloatLanes (bits);

        for (int lane = 0; lane < floatLaneCount; ++lane)
            ASSERT_EQ (converted[lane], static_cast<float> (values[i + (std::size_t) lane])) << "value " << values[i + (std::size_t) lane];
    }
}

// The interleaved forms run the one-register kernels' operations step by step across n registers:
// every lane of every register must equal sinLanes, sinBoundedLanes, tanhLanes and
// tanhRationalLanes to the bit, for each n the engine may use, over dense sweeps (the oscillators'
// phases and beyond for the sines; the saturators' range, the series' edge at 0.1 and the limits
// at 15 and 7.9053 for the tanh), the non-finite arguments, zeros and denormals.
template <std::size_t n>
void expectInterleavedEqualsOneRegisterForms (const std::vector<float>& sinArguments, const std::vector<float>& tanhArguments)
{
    const auto bits = [] (float v)
    {
        std::uint32_t b;
        std::memcpy (&b, &v, sizeof (b));
        return b;
    };

    const auto check = [&] (const std::vector<float>& arguments, auto oneRegister, auto interleaved, const char* what)
    {
        // Consecutive arguments fill the lanes of the n registers, so neighbours differ.
        for (std::size_t start = 0; start + 4 * n <= arguments.size(); start += 4 * n)
        {
            FloatLanes x[n];

            for (std::size_t i = 0; i < n; ++i)
                x[i] = loadLanes (arguments.data() + start + 4 * i);

            FloatLanes y[n];
            std::copy (x, x + n, y);
            interleaved (y);

            for (std::size_t i = 0; i < n; ++i)
            {
                const FloatLanes expected = oneRegister (x[i]);

                for (int lane = 0; lane < floatLaneCount; ++lane)
                    ASSERT_EQ (bits (y[i][lane]), bits (expected[lane])) << what << " of " << x[i][lane] << " with n = " << n;
            }
        }
    };

    check (sinArguments, [] (FloatLanes x) { return sinLanes (x); }, [] (FloatLanes* x) { sinLanesInterleaved<n> (x); }, "sin");
    check (sinArguments, [] (FloatLanes x) { return sinBoundedLanes (x); }, [] (FloatLanes* x) { sinBoundedLanesInterleaved<n> (x); },
           "bounded sin");
    check (tanhArguments, [] (FloatLanes x) { return tanhLanes (x); }, [] (FloatLanes* x) { tanhLanesInterleaved<n> (x); }, "tanh");
    check (tanhArguments, [] (FloatLanes x) { return tanhRationalLanes (x); }, [] (FloatLanes* x) { tanhRationalLanesInterleaved<n> (x); },
           "rational tanh");
}

TEST (InterleavedLanes, EqualTheOneRegisterKernelsToTheBit)
{
    std::vector<float> sinArguments, tanhArguments;

    for (int i = -640000; i <= 640000; ++i)
        sinArguments.push_back (1.0e-4f * (float) i);

    for (const float centre : { 0.0f, 1.5707963f, 3.1415927f, 6.2831855f, -3.1415927f })
    {
        float x = centre;

        for (int i = 0; i < 2000; ++i, x = std::nextafter (x, -inf))
            sinArguments.push_back (x);
    }

    for (int i = -400000; i <= 400000; ++i)
        tanhArguments.push_back (5.0e-5f * (float) i);

    for (const float centre : { 0.1f, -0.1f, 15.0f, -15.0f, 7.905311f, -7.905311f })
    {
        float x = centre;

        for (int i = 0; i < 2000; ++i)
            x = std::nextafter (x, -inf);

        for (int i = 0; i < 4000; ++i, x = std::nextafter (x, inf))
            tanhArguments.push_back (x);
    }

    for (const float odd : { inf, -inf, nan, 0.0f, -0.0f, 1.0e-30f, -1.0e-38f, 1.0e-40f, -3.0e-39f, 40.0f, -1.0e6f, 3.0e38f })
    {
        sinArguments.push_back (odd);
        tanhArguments.push_back (odd);
    }

    // Pad with the sweeps' own starts so that the odd arguments fill whole registers for every n.
    for (int i = 0; i < 32; ++i)
    {
        sinArguments.push_back (sinArguments[(std::size_t) i]);
        tanhArguments.push_back (tanhArguments[(std::size_t) i]);
    }

    expectInterleavedEqualsOneRegisterForms<1> (sinArguments, tanhArguments);
    expectInterleavedEqualsOneRegisterForms<2> (sinArguments, tanhArguments);
    expectInterleavedEqualsOneRegisterForms<3> (sinArguments, tanhArguments);
    expectInterleavedEqualsOneRegisterForms<4> (sinArguments, tanhArguments);
    expectInterleavedEqualsOneRegisterForms<6> (sinArguments, tanhArguments);
    expectInterleavedEqualsOneRegisterForms<8> (sinArguments, tanhArguments);
}

// The interleaved two-lane sine against fastSinLanes, bit for bit in every lane: the oscillator's
// phases (0 to 2 pi, as floats widened to double) and beyond, the edges of the turns, and the
// non-finite arguments, for the register counts the engine may use.
template <std::size_t n>
void expectInterleavedFastSinEqualsFastSinLanes (const std::vector<double>& arguments)
{
    for (std::size_t start = 0; start + 2 * n <= arguments.size(); start += 2 * n)
    {
        DoubleLanes x[n];

        for (std::size_t i = 0; i < n; ++i)
            x[i] = _mm_setr_pd (arguments[start + 2 * i], arguments[start + 2 * i + 1]);

        DoubleLanes y[n];
        std::copy (x, x + n, y);
        fastSinLanesInterleaved<n> (y);

        for (std::size_t i = 0; i < n; ++i)
        {
            alignas (16) double got[2], expected[2], in[2];
            _mm_store_pd (got, y[i]);
            _mm_store_pd (expected, fastSinLanes (x[i]));
            _mm_store_pd (in, x[i]);

            for (int lane = 0; lane < 2; ++lane)
                ASSERT_EQ (std::memcmp (&got[lane], &expected[lane], sizeof (double)), 0)
                    << "x = " << in[lane] << " with n = " << n << ": " << got[lane] << " vs " << expected[lane];
        }
    }
}

TEST (InterleavedLanes, FastSinEqualsTheTwoLaneFormToTheBit)
{
    std::vector<double> arguments;

    for (int i = 0; i <= 400000; ++i)
        arguments.push_back ((double) static_cast<float> (twoPi * i / 400000.0));

    for (double x = -40.0; x < 40.0; x += 0.000731)
        arguments.push_back (x);

    for (const double centre : { 0.0, pi / 2.0, pi, twoPi })
    {
        double x = centre;

        for (int i = 0; i < 500; ++i, x = std::nextafter (x, -1.0e9))
            arguments.push_back (x);
    }

    for (const double odd : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), -0.0, 1.0e-300, 1.0e4, -1.0e9 })
        arguments.push_back (odd);

    // Pad with the sweep's own start so that the odd arguments fill whole registers for every n.
    for (int i = 0; i < 8; ++i)
        arguments.push_back (arguments[(std::size_t) i]);

    expectInterleavedFastSinEqualsFastSinLanes<1> (arguments);
    expectInterleavedFastSinEqualsFastSinLanes<2> (arguments);
    expectInterleavedFastSinEqualsFastSinLanes<4> (arguments);
}
} // namespace

namespace
{
__attribute__ ((target ("avx"))) void tanhRationalEight (const float* in, float* out)
{
    _mm256_storeu_ps (out, zvvell::effects::tanhRationalLanesAvx (_mm256_loadu_ps (in)));
}

// Each argument in every lane of eight, the other lanes holding `neighbours`: the eight-lane AVX
// form gives the four-lane form's result (taken on both halves) to the bit.
void expectEightLanesMatchFourLanes (void (*eightLanes) (const float*, float*), zvvell::effects::FloatLanes (*fourLanes) (zvvell::effects::FloatLanes),
                                     const float (&neighbours)[8], const std::vector<float>& arguments)
{
    using namespace zvvell::effects;

    for (const float x : arguments)
    {
        for (int lane = 0; lane < 8; ++lane)
        {
            alignas (32) float in[8], eight[8], four[8];
            std::copy (std::begin (neighbours), std::end (neighbours), in);
            in[lane] = x;
            eightLanes (in, eight);
            storeLanes (four, fourLanes (loadLanes (in)));
            storeLanes (four + 4, fourLanes (loadLanes (in + 4)));

            ASSERT_EQ (std::memcmp (eight, four, sizeof (eight)), 0) << "x = " << x << " in lane " << lane;
        }
    }
}

// The eight-lane AVX form of the rational tanh gives the four-lane form's result to the bit, in
// every lane (beside NaN, infinities, signed zero and denormals), over a dense sweep past the
// argument limit.
TEST (TanhRationalLanesAvx, MatchesTheFourLaneFormBitForBit)
{
    __builtin_cpu_init();

    if (! __builtin_cpu_supports ("avx"))
        GTEST_SKIP() << "this processor has no AVX";

    const float neighbours[8] = { nan, inf, -0.0f, 1.0e-40f, -inf, 0.0f, 8.0f, -1.0e-3f };
    std::vector<float> arguments;

    for (float x = -12.0f; x <= 12.0f; x += 0.000377f)
        arguments.push_back (x);

    expectEightLanesMatchFourLanes (tanhRationalEight, zvvell::effects::tanhRationalLanes, neighbours, arguments);
}
} // namespace

namespace
{
using namespace zvvell::effects;

// The oscillators' two-lane sine (the sign of an odd half-turn set by its bit) must give exactly
// fastSin's result for every finite argument in its range, odd and even half-turn counts, both
// signs, and non-finite arguments must still give NaN.
TEST (FastSinNearLanes, EqualsFastSinBitForBitWithinItsRange)
{
    const double specials[] = { 0.0, -0.0, 1.0e-300, -1.0e-300, pi / 2.0, -pi / 2.0, pi, -pi, twoPi, 4.0 * pi - 1.0e-12,
                                -3.0, 1.0e4, -1.0e4, 3.0e9, -3.0e9, 6.0e9 };
    std::vector<double> arguments (std::begin (specials), std::end (specials));

    for (double x = -40.0; x < 40.0; x += 0.000917)
        arguments.push_back (x);

    for (std::size_t n = 0; n + 1 < arguments.size(); ++n)
    {
        alignas (16) double in[2] = { arguments[n], arguments[n + 1] }, out[2];
        _mm_store_pd (out, fastSinNearLanes (_mm_load_pd (in)));

        for (int lane = 0; lane < 2; ++lane)
        {
            const double expected = fastSin (in[lane]);
            ASSERT_EQ (std::memcmp (&out[lane], &expected, sizeof (double)), 0) << "x = " << in[lane] << ": " << out[lane] << " vs " << expected;
        }
    }

    alignas (16) double nonFinite[2] = { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }, out[2];
    _mm_store_pd (out, fastSinNearLanes (_mm_load_pd (nonFinite)));
    EXPECT_TRUE (std::isnan (out[0]));
    EXPECT_TRUE (std::isnan (out[1]));
}
} // namespace

namespace
{
using namespace zvvell::effects;

// The read that takes four consecutive samples in two loads against the general read, to the bit:
// positions as the delay modules make them (four consecutive write positions less a delay, wrapped
// once) for fixed and moving delays over whole lines, where the four fall on consecutive samples,
// straddle the line's end, round onto the next sample or land exactly on the length; and loose
// positions in every order.
TEST (ReadLineLanes, RunReadEqualsTheGeneralReadToTheBit)
{
    for (const int length : { 7, 64, 2402, 36002 })
    {
        std::vector<float> line ((std::size_t) length);
        for (int i = 0; i < length; ++i)
            line[(std::size_t) i] = std::sin (0.37f * (float) i) + 1.0e-3f * (float) (i % 5);

        const auto lengthF = (float) length;
        const auto check = [&] (FloatLanes position)
        {
            const FloatLanes run = readLineRunLanes (line.data(), length, position);
            const FloatLanes general = readLineLanes (line.data(), length, position);

            for (int lane = 0; lane < 4; ++lane)
            {
                const float fromRun = run[lane], fromGeneral = general[lane];
                ASSERT_EQ (std::memcmp (&fromRun, &fromGeneral, sizeof (float)), 0)
                    << "length " << length << ", lane " << lane << ", position " << position[lane];
            }
        };

        // Fixed delays near whole samples (where rounding may break the run), and moving ones.
        const float delays[] = { 1.0f, 1.5f, 2.999999f, 3.0000002f, 5.25f, 17.0f - 1.0e-4f, 0.61f * lengthF, lengthF - 2.0f };
        const float slopes[] = { 0.0f, 0.004f, -0.3f, 1.7f };

        for (const float delay : delays)
            for (const float slope : slopes)
                for (int write = 0; write < length; write += std::max (1, length / 997))
                {
                    FloatLanes position;

                    for (int lane = 0; lane < 4; ++lane)
                    {
                        const float laneDelay = std::clamp (delay + slope * (float) lane, 1.0f, lengthF - 2.0f);
                        position[lane] = (float) ((write + lane) % length) - laneDelay;

                        if (position[lane] < 0.0f)
                            position[lane] += lengthF;
                    }

                    check (position);
                }

        const float loose[] = { 0.0f, 1.0e-7f, 0.5f, lengthF - 1.0f, lengthF - 0.25f, lengthF, 3.0f, 2.0f };

        for (const float a : loose)
            for (const float b : loose)
                check (FloatLanes { a, b, std::min (a + 2.0f, lengthF), std::min (b + 3.0f, lengthF) });
    }
}
} // namespace

namespace
{
__attribute__ ((target ("avx2"))) void tanhEight (const float* in, float* out)
{
    _mm256_storeu_ps (out, zvvell::effects::tanhLanesAvx2 (_mm256_loadu_ps (in)));
}

// The eight-lane AVX2 form of the four-lane tanh gives its result to the bit in every lane: over a
// dense sweep past the +-15 limit (the whole range of the power of two it writes), across the
// series threshold at 0.1, and beside NaN, infinities, signed zero and denormals.
TEST (TanhLanesAvx2, MatchesTheFourLaneFormBitForBit)
{
    if (! zvvell::effects::processorHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2";

    using namespace zvvell::effects;
    const float neighbours[8] = { nan, inf, -0.0f, 1.0e-40f, -inf, 0.0f, 15.0f, -0.1f };
    std::vector<float> arguments;

    for (float x = -20.0f; x <= 20.0f; x += 0.000377f)
        arguments.push_back (x);

    for (float x = 0.0999f; x <= 0.1001f; x = std::nextafter (x, 1.0f))
    {
        arguments.push_back (x);
        arguments.push_back (-x);
    }

    for (const float x : { 15.0f, -15.0f, std::nextafter (15.0f, 16.0f), 1.0e30f, -3.0e38f, 1.0e-45f, -1.0e-38f })
        arguments.push_back (x);

    expectEightLanesMatchFourLanes (tanhEight, tanhLanes, neighbours, arguments);
}
} // namespace
