#include "engine/ChorusState.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

namespace
{
using namespace zvvell::test;
using zvvell::effects::ChorusState;

constexpr double rate = 48000.0;

EngineFrame chorusFrame (float amount, float depthMs, float rateHz = 0.3f)
{
    EngineFrame frame;
    frame.chorusAmount = amount;
    frame.chorusDepthMs = depthMs;
    frame.chorusRateHz = rateHz;
    return frame;
}

// With depth 0 the delay is the fixed 10 ms base: on a mono block an impulse comes back after
// exactly 480 samples, as 0.72 x amount of its part above 155 Hz, and the dry part is untouched.
TEST (Chorus, DepthZeroEchoesTheHighsAtTenMilliseconds)
{
    ChorusState chorus;
    chorus.prepare (rate, 256);

    std::vector<float> impulse (4800, 0.0f);
    impulse[0] = 1.0f;
    const auto out = runInBlocks ({ impulse }, 256, [&] (juce::AudioBuffer<float>& block)
                                  { chorus.process (block, chorusFrame (1.0f, 0.0f)); });

    EXPECT_FLOAT_EQ (out[0][0], 1.0f);
    for (std::size_t i = 1; i < 480; ++i)
        ASSERT_EQ (out[0][i], 0.0f) << "sample " << i;

    // The first echo sample is the impulse minus its one-pole low part; the echo as a whole
    // carries no DC.
    EXPECT_NEAR (out[0][480], 0.72 * std::exp (-2.0 * pi * 155.0 / rate), 1.0e-6);
    double echoSum = 0.0;
    for (std::size_t i = 480; i < out[0].size(); ++i)
        echoSum += out[0][i];
    EXPECT_NEAR (echoSum, 0.0, 0.01);
}

// The wet copy is high-passed at 155 Hz: at the split it is about 3 dB down on the highs.
TEST (Chorus, WetCopyIsHighPassedAt155Hz)
{
    auto wetGainAt = [] (double hz)
    {
        ChorusState chorus;
        chorus.prepare (rate, 512);
        const auto input = sine (hz, rate, 0.5f, 96000);
        const auto out = runInBlocks ({ input }, 512, [&] (juce::AudioBuffer<float>& block)
                                      { chorus.process (block, chorusFrame (1.0f, 0.0f)); });

        std::vector<float> wet (input.size());
        for (std::size_t i = 0; i < wet.size(); ++i)
            wet[i] = out[0][i] - input[i];

        return toneAmplitude (wet, hz, rate, 48000, 48000) / 0.5;
    };

    EXPECT_NEAR (wetGainAt (4000.0), 0.72, 0.01);
    EXPECT_NEAR (wetGainAt (155.0) / 0.72, std::sqrt (0.5), 0.02);
    EXPECT_LT (wetGainAt (20.0) / 0.72, 0.15);
}

// On a stereo block the lows below 155 Hz are folded toward their mono sum by the amount:
// a steady left-only level ends at 1 - amount / 2 on the left and amount / 2 on the right.
TEST (Chorus, LowsFoldToMonoWithAmount)
{
    for (const float amount : { 1.0f, 0.5f, 0.25f })
    {
        SCOPED_TRACE (amount);
        ChorusState chorus;
        chorus.prepare (rate, 512);

        const std::vector<float> left (24000, 1.0f), right (24000, 0.0f);
        const auto out = runInBlocks ({ left, right }, 512, [&] (juce::AudioBuffer<float>& block)
                                      { chorus.process (block, chorusFrame (amount, 3.0f)); });

        EXPECT_NEAR (out[0].back(), 1.0f - amount / 2.0f, 1.0e-4f);
        EXPECT_NEAR (out[1].back(), amount / 2.0f, 1.0e-4f);
    }
}

// The two channels' delays sit apart by 2 x 0.86 quarter turns of the LFO: at depth 20 ms the
// left echo of an impulse arrives after about 491.5 samples, the right after about 1429.
TEST (Chorus, StereoChannelsReadAtOpposedLfoOffsets)
{
    ChorusState chorus;
    chorus.prepare (rate, 256);

    std::vector<float> impulse (2400, 0.0f);
    impulse[0] = 1.0f;
    const auto out = runInBlocks ({ impulse, impulse }, 256, [&] (juce::AudioBuffer<float>& block)
                                  { chorus.process (block, chorusFrame (0.5f, 20.0f, 0.03f)); });

    auto echoPeak = [] (const std::vector<float>& channel)
    {
        std::size_t peak = 1;
        for (std::size_t i = 1; i < channel.size(); ++i)
            if (std::abs (channel[i]) > std::abs (channel[peak]))
                peak = i;
        return (double) peak;
    };

    EXPECT_NEAR (echoPeak (out[0]), 491.5, 1.5);
    EXPECT_NEAR (echoPeak (out[1]), 1429.0, 1.5);
}
} // namespace
