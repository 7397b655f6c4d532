#include "engine/modules/WidthAndBlend.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace zvvell::effects;

TEST (StereoWidth, FactorPerEngine)
{
    const struct
    {
        int engine;
        float motion, space, expected;
    } cases[] = {
        { 0, 0.0f, 0.0f, 0.28f }, { 0, 1.0f, 1.0f, 0.70f }, { 0, 0.5f, 0.25f, 0.44f },
        { 1, 0.0f, 0.0f, 0.54f }, { 1, 1.0f, 1.0f, 0.72f }, // AI MENTOR ignores motion
        { 3, 0.0f, 0.0f, 1.18f }, { 3, 1.0f, 1.0f, 1.95f },
        { 4, 0.0f, 0.0f, 0.78f }, { 4, 1.0f, 1.0f, 1.14f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (widthFactor (c.engine, c.motion, c.space), c.expected, 1e-6f)
            << "engine " << c.engine << " motion " << c.motion << " space " << c.space;

    EXPECT_FALSE (engineHasWidthStage (2));
    EXPECT_FALSE (engineHasWidthStage (5));
    EXPECT_TRUE (engineHasWidthStage (0));
}

TEST (StereoWidth, ScalesThePlainSideAroundTheMid)
{
    // TEQUILA at motion 0 and space 0 narrows the side to 0.28; AI MENTOR and N.I.N.A. likewise
    // with their own factors. The mid is untouched.
    for (int engine : { 0, 1, 4 })
    {
        std::vector<float> left { 1.0f, 0.5f, -0.25f, 0.0f };
        std::vector<float> right { 0.0f, 0.5f, 0.75f, -1.0f };
        const auto l0 = left, r0 = right;
        std::array<float, 2> state {};
        applyStereoWidth (left.data(), right.data(), 4, engine, 0.0f, 0.0f, 48000.0, state);

        const float w = widthFactor (engine, 0.0f, 0.0f);

        for (std::size_t i = 0; i < 4; ++i)
        {
            const float mid = (l0[i] + r0[i]) * 0.5f, side = (l0[i] - r0[i]) * 0.5f;
            EXPECT_FLOAT_EQ (left[i], mid + w * side) << engine << " " << i;
            EXPECT_FLOAT_EQ (right[i], mid - w * side) << engine << " " << i;
        }

        EXPECT_NE (state[0], 0.0f) << "the side filter advances for every widened engine";
    }
}

TEST (StereoWidth, JokerLeavesTheImageAlone)
{
    std::vector<float> left { 1.0f, -0.5f }, right { 0.25f, 0.75f };
    const auto l0 = left, r0 = right;
    std::array<float, 2> state { 0.1f, 0.2f };
    applyStereoWidth (left.data(), right.data(), 2, 2, 1.0f, 1.0f, 48000.0, state);
    EXPECT_EQ (left, l0);
    EXPECT_EQ (right, r0);
    EXPECT_EQ (state[0], 0.1f);
    EXPECT_EQ (state[1], 0.2f);
}

// Side amplitude out per side amplitude in, for a sine on the side only, after settling.
float futureSideGain (double frequency, double rate)
{
    const int n = (int) rate;
    auto left = zvvell::test::makeSine (frequency, rate, 0.5f, n);
    auto right = left;

    for (auto& v : right)
        v = -v;

    std::array<float, 2> state {};
    applyStereoWidth (left.data(), right.data(), n, 3, 0.0f, 0.0f, rate, state);

    double sumOfSquares = 0.0;

    for (int i = n / 2; i < n; ++i)
    {
        const double side = (left[(std::size_t) i] - right[(std::size_t) i]) * 0.5;
        sumOfSquares += side * side;
    }

    return (float) (std::sqrt (sumOfSquares / (n - n / 2)) / (0.5 / std::sqrt (2.0)));
}

TEST (StereoWidth, FutureAdviserWidensOnlyTheSideAbove220Hz)
{
    // Two one-pole high-passes at 220 Hz: the highs are scaled by about w = 1.18 (each pass
    // keeps 97 to 99 % of them), the lows removed.
    EXPECT_GT (futureSideGain (4000.0, 48000.0), 1.18f * 0.95f);
    EXPECT_LT (futureSideGain (4000.0, 48000.0), 1.18f);
    EXPECT_LT (futureSideGain (20.0, 48000.0), 0.02f);
    EXPECT_NEAR (futureSideGain (220.0, 48000.0), 1.18f * 0.5f, 0.05f); // about -6 dB at the corner

    // The other engines' filter states settle too, so a switch to FUTURE ADVISER starts clean:
    // a constant side has been fully absorbed by the filter.
    const int n = 48000;
    std::vector<float> left (n, 0.3f), right (n, -0.3f);
    std::array<float, 2> state {};
    applyStereoWidth (left.data(), right.data(), n, 0, 0.0f, 0.0f, 48000.0, state);

    std::vector<float> l2 (64, 0.3f), r2 (64, -0.3f);
    applyStereoWidth (l2.data(), r2.data(), 64, 3, 0.0f, 0.0f, 48000.0, state);
    EXPECT_LT (std::abs (l2[0]), 1e-4f);
}

TEST (StereoWidth, ANonFiniteSideStateIsResetAtTheEndOfTheBlock)
{
    std::vector<float> left { std::numeric_limits<float>::quiet_NaN(), 0.0f }, right { 0.0f, 0.0f };
    std::array<float, 2> state {};
    applyStereoWidth (left.data(), right.data(), 2, 3, 0.0f, 0.0f, 48000.0, state);
    EXPECT_EQ (state[0], 0.0f);
    EXPECT_EQ (state[1], 0.0f);
}

TEST (StereoWidth, RateZeroStaysFinite)
{
    std::vector<float> left { 1.0f, 0.0f, 0.5f }, right { 0.0f, 1.0f, -0.5f };
    std::array<float, 2> state {};
    applyStereoWidth (left.data(), right.data(), 3, 3, 0.5f, 0.5f, 0.0, state);

    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
}

TEST (Blend, MixesTowardTheChainWithTheEngineTrim)
{
    const struct
    {
        float blend, trim, dry, wet, expected;
    } cases[] = {
        { 0.0f, 0.40f, 0.3f, -0.9f, 0.3f },            // blend 0 is the dry copy whatever the trim
        { 1.0f, 0.40f, 0.3f, -0.9f, -0.36f },          // full blend: wet x trim
        { 0.5f, 1.22f, 0.2f, 0.6f, 0.4f * 1.11f },     // half way, half the trim
        { 0.25f, 0.74f, -0.4f, 0.4f, -0.2f * 0.935f },
    };

    for (const auto& c : cases)
    {
        float out = c.wet;
        applyBlend (&out, &c.dry, 1, c.blend, c.trim);
        EXPECT_NEAR (out, c.expected, 1e-6f) << c.blend << " " << c.trim;
    }
}

// The blend runs four samples at a time: every sample, at every block length (the lanes and the
// tail) and for non-finite samples too, is what the plain formula gives, to the bit.
TEST (Blend, EverySampleIsThePlainFormulasToTheBit)
{
    const auto noise = zvvell::test::makeNoise (0.9f, 1031, 5u);
    std::vector<float> dry (noise.begin(), noise.end());
    std::vector<float> wet (noise.rbegin(), noise.rend());
    wet[6] = std::numeric_limits<float>::quiet_NaN();
    dry[9] = std::numeric_limits<float>::infinity();
    wet[700] = 1.0e38f;

    for (const int n : { 0, 1, 3, 4, 7, 9, 128, 1031 })
    {
        for (const auto& [blend, trim] : { std::pair { 0.37f, 0.74f }, std::pair { 1.0f, 1.22f }, std::pair { 0.0f, 0.4f } })
        {
            std::vector<float> out (wet.begin(), wet.begin() + n);
            applyBlend (out.data(), dry.data(), n, blend, trim);

            const float t = 1.0f + (trim - 1.0f) * blend;

            for (int i = 0; i < n; ++i)
            {
                const float expected = (dry[(std::size_t) i] + blend * (wet[(std::size_t) i] - dry[(std::size_t) i])) * t;
                if (std::isnan (expected))
                    EXPECT_TRUE (std::isnan (out[(std::size_t) i])) << n << " " << i;
                else
                    EXPECT_EQ (out[(std::size_t) i], expected) << n << " " << i;
            }
        }
    }
}

TEST (Blend, OutputGainReachesEveryChannel)
{
    // The chain through processBlock, on a stereo input: -6 dB at the end scales both channels.
    const auto run = [] (float outputDb)
    {
        zvvell::test::ProcessorHarness harness;
        harness.setRaw (zvvell::params::output, outputDb);
        harness.setRaw (zvvell::params::engine, 3.0f);
        juce::AudioBuffer<float> buffer (2, 512);
        zvvell::test::fillSine (buffer, 110.0, 48000.0, 0.3f);
        harness.process (buffer);
        return buffer;
    };

    const auto loud = run (0.0f);
    const auto quiet = run (-6.0f);
    const float gain = std::pow (10.0f, -6.0f / 20.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_GT (loud.getMagnitude (ch, 0, 512), 0.1f);

        for (int i = 0; i < 512; ++i)
            ASSERT_NEAR (quiet.getSample (ch, i), gain * loud.getSample (ch, i), 1e-6f) << ch << " " << i;
    }
}
} // namespace
