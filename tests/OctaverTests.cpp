#include "engine/OctaverState.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

namespace
{
using namespace zvvell::test;
using zvvell::effects::OctaverState;

constexpr double rate = 48000.0;

EngineFrame octaverFrame (float ratio)
{
    EngineFrame frame;
    frame.octaverAmount = 1.0f;
    frame.octaveRatio = ratio;
    return frame;
}

struct SubToneCase
{
    float pitchHz;
    float ratio;
    double subHz;
};

class OctaverSubTone : public ::testing::TestWithParam<SubToneCase>
{
};

// A steady input level makes the envelope exact, so the added tone is
// sin x level x pitchWeight x 0.72 x amount at pitch x ratio, on both channels.
TEST_P (OctaverSubTone, FollowsTrackedPitchTimesRatio)
{
    const auto param = GetParam();
    const float pitchWeight = 0.8f;
    OctaverState octaver;
    octaver.prepare (rate, 512);

    const std::size_t length = 96000;
    const std::vector<float> level (length, 0.5f);
    const auto out = runInBlocks ({ level, level }, 512, [&] (juce::AudioBuffer<float>& block)
                                  { octaver.process (block, octaverFrame (param.ratio), param.pitchHz, true, pitchWeight); });

    for (const auto& channel : out)
    {
        std::vector<float> added (length);
        for (std::size_t i = 0; i < length; ++i)
            added[i] = channel[i] - 0.5f;

        const double expected = 0.5 * pitchWeight * 0.72;
        EXPECT_NEAR (toneAmplitude (added, param.subHz, rate, 48000, 48000), expected, 0.01 * expected);
        EXPECT_LT (toneAmplitude (added, param.pitchHz, rate, 48000, 48000), 0.01 * expected);
    }
}

INSTANTIATE_TEST_SUITE_P (Ratios, OctaverSubTone,
                          ::testing::Values (SubToneCase { 82.0f, 0.5f, 41.0 },
                                             SubToneCase { 100.0f, 0.25f, 25.0 },
                                             SubToneCase { 110.0f, 2.0f, 220.0 },
                                             SubToneCase { 200.0f, 8.0f, 400.0 })); // ratio clamps to 2

// A tracked 41.2 Hz at ratio 0.25 asks for 10.3 Hz: below 12 Hz the note counts as lost, so
// the weight falls away over 35 ms while the oscillator runs on at 12 Hz.
TEST (Octaver, UnlockedBelowTwelveHertzDecaysWhilePhaseRunsOn)
{
    OctaverState octaver;
    octaver.prepare (rate, 512);
    juce::AudioBuffer<float> block (1, 48);

    auto run = [&] (float pitch, float ratio, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            block.clear();
            juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, block.getNumSamples());
            octaver.process (block, octaverFrame (ratio), pitch, true, 1.0f);
        }
    };

    run (82.4f, 0.5f, 500); // 0.5 s locked on 41.2 Hz
    const float lockedWeight = octaver.weight;
    ASSERT_NEAR (lockedWeight, 1.0f, 1.0e-3f);
    ASSERT_NEAR (octaver.frequencyHz, 41.2f, 0.01f);

    run (41.2f, 0.25f, 35); // 35 ms unlocked
    EXPECT_NEAR (octaver.weight, lockedWeight * std::exp (-1.0f), 0.01f);

    run (41.2f, 0.25f, 465); // half a second later: silent, gliding to the 12 Hz floor
    EXPECT_LT (octaver.weight, 1.0e-5f);
    EXPECT_NEAR (octaver.frequencyHz, 12.0f, 0.001f);

    const double phaseBefore = octaver.phase;
    run (41.2f, 0.25f, 1000 / 48 + 1); // 1008 samples
    const double advanced = std::fmod (octaver.phase - phaseBefore + 4.0 * pi, 2.0 * pi);
    EXPECT_NEAR (advanced, 2.0 * pi * 12.0 * 1008.0 / rate, 1.0e-3);

    for (int i = 0; i < block.getNumSamples(); ++i)
        EXPECT_NEAR (block.getSample (0, i), 0.5f, 1.0e-6f);
}

// The same loss through the tracker: noteValid false for a block also mutes the sub after
// 35 ms, and a held note afterwards brings it back at the tracking weight.
TEST (Octaver, NoteLossAndReturn)
{
    OctaverState octaver;
    octaver.prepare (rate, 24000);
    juce::AudioBuffer<float> block (2, 24000);

    auto runBlock = [&] (bool valid)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.25f, block.getNumSamples());
        octaver.process (block, octaverFrame (0.5f), 110.0f, valid, 0.6f);
        return block.getMagnitude (0, 23000, 1000) - 0.25f; // the last 1000 samples, over a cycle of 55 Hz
    };

    runBlock (true);
    EXPECT_NEAR (runBlock (true), 0.25f * 0.6f * 0.72f, 0.005f);
    EXPECT_LT (runBlock (false), 1.0e-4f);
    EXPECT_NEAR (runBlock (true), 0.25f * 0.6f * 0.72f, 0.005f);
}
} // namespace
