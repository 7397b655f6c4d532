#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

// The bounded four-lane sine against the exact sine (its interleaved and eight-lane forms are
// checked against it to the bit with the other kernels' forms).
namespace
{
using namespace zvvell::effects;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Each argument in a lane of its own, the lane moving on each time, among neighbours that the
// kernel must not let leak into it.
class LaneRunner
{
public:
    float operator() (float x)
    {
        alignas (16) float in[4] = { nan, inf, 1.0e6f, -0.0f }, out[4];
        in[lane] = x;
        storeLanes (out, sinBoundedLanes (loadLanes (in)));
        const float result = out[lane];
        lane = (lane + 1) % floatLaneCount;
        return result;
    }

private:
    int lane = 0;
};

// Every float within 20000 steps either side of each centre.
void addFloatsAround (std::vector<float>& arguments, double centre)
{
    float x = (float) centre;

    for (int n = 0; n < 20000; ++n)
        x = std::nextafter (x, -inf);

    for (int n = 0; n < 40000; ++n, x = std::nextafter (x, inf))
        arguments.push_back (x);
}

struct Sweep
{
    std::string name;
    std::vector<float> arguments;
};

// The arguments the kernel must hold its bound for: the stretch from -1 to 6.5 pi densely, with
// every float around the multiples of pi / 2 (where the reduction's result is largest or the sign
// flips) and around |y| = 1.4924 in each half turn (where the polynomial's rounding peaks); the
// voices' own arguments (the phase, three times it and 1.005 times it, each product rounded to
// float as the voices round it); and a sparser sweep on to +-2^10 pi.
std::vector<Sweep> sweeps()
{
    Sweep dense { "-1 to 6.5 pi", {} };

    for (float x = -1.0f; x <= (float) (6.5 * pi); x += 2.0e-6f * std::max (1.0f, x))
        dense.arguments.push_back (x);

    for (int j = -2; j <= 13; ++j)
        addFloatsAround (dense.arguments, 0.5 * pi * j);

    for (int j = 0; j <= 6; ++j)
        for (const double y : { -1.4924, 1.4924 })
            addFloatsAround (dense.arguments, pi * j + y);

    Sweep voices { "voices' arguments", {} };

    for (float phase = 0.0f; phase < (float) twoPi; phase += 3.0e-6f)
        for (const float x : { phase, 3.0f * phase, 1.005f * phase })
            voices.arguments.push_back (x);

    Sweep far { "to 2^10 pi", {} };

    for (float x = (float) (6.5 * pi); x <= (float) (1024.0 * pi); x *= 1.0f + 1.0e-6f)
    {
        far.arguments.push_back (x);
        far.arguments.push_back (-x);
    }

    return { dense, voices, far };
}

// Within 1.16e-7 of sin everywhere in the sweeps (a wrong coefficient, a wrong part of pi or a
// wrong sign for odd half turns goes far beyond it), and never beyond +-1.
TEST (SinBoundedLanes, StaysWithinItsBoundOfSinOverTheVoicesRangeAndBeyond)
{
    constexpr double bound = 1.16e-7;
    LaneRunner sine;

    for (const auto& sweep : sweeps())
    {
        double worst = 0.0;
        float worstAt = 0.0f, largest = 0.0f;

        for (const float x : sweep.arguments)
        {
            const float s = sine (x);
            const double error = std::abs ((double) s - std::sin ((double) x));
            largest = std::max (largest, std::abs (s));

            if (! (error <= worst))
            {
                worst = error;
                worstAt = x;
            }
        }

        EXPECT_LE (worst, bound) << sweep.name << ": worst at x = " << worstAt;
        EXPECT_LE (largest, 1.0f) << sweep.name;
    }
}

// Small arguments keep their relative accuracy (sin x = x for the smallest), denormals included,
// the zeros stay zero;
// NaN and the infinities give NaN.
TEST (SinBoundedLanes, KeepsSmallArgumentsAndGivesNaNForNonFiniteOnes)
{
    LaneRunner sine;

    for (const float x : { 1.0e-30f, -3.0e-8f, 1.0e-4f, -2.5e-3f, 1.0e-40f, -1.0e-45f })
        EXPECT_NEAR (sine (x) / x, std::sin ((double) x) / x, 2.0e-7) << "x = " << x;

    for (const float x : { 0.0f, -0.0f })
        EXPECT_EQ (sine (x), 0.0f) << "x = " << x;

    for (const float x : { nan, -nan, inf, -inf })
        EXPECT_TRUE (std::isnan (sine (x))) << "x = " << x;
}
} // namespace
