/*
 * Checks the envelope filter in three ways: where its cutoff settles under a steady level, at
 * which samples the cutoff moves, and which tones get through. Each test prepares a fresh
 * EnvelopeFilterState and feeds it through runInBlocks with settings from filterFrame. The first
 * two read the cutoff straight from the state's filters, while the last compares signal levels.
 */
#include "engine/EnvelopeFilterState.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

namespace
{
using namespace zvvell::test;
using zvvell::effects::EnvelopeFilterState;

EngineFrame filterFrame (float base, float depth, float resonance)
{
    EngineFrame frame;
    frame.filterAmount = 1.0f;
    frame.filterBase = base;
    frame.filterDepth = depth;
    frame.filterResonance = resonance;
    return frame;
}

// One steady-level run. The expected cutoff depends on the sample rate too, since the top of the
// sweep is the lower of 3200 Hz and 0.45 times the rate in these cases.
struct CentreCase
{
    double sampleRate;
    float base;
    float depth;
    float resonance;
    float level;
    double expectedHz;
};

class EnvelopeFilterCentre : public ::testing::TestWithParam<CentreCase>
{
};

// A steady input level settles the envelope at that level, so the band rests at
// 85 x (top / 85)^position with position = base + depth x (1 - exp(-(3 + 5 res) x level)).
TEST_P (EnvelopeFilterCentre, FollowsEnvelopeBetweenBaseAndTop)
{
    const auto param = GetParam();
    EnvelopeFilterState filter;
    filter.prepare (param.sampleRate, 256);

    // Half a second at either rate (24000 samples at 48 kHz, 3000 at 6 kHz), which gives the
    // envelope time to settle before the cutoff is read.
    const std::vector<float> level ((std::size_t) param.sampleRate / 2, param.level);
    runInBlocks ({ level, level }, 256, [&] (juce::AudioBuffer<float>& block)
                 { filter.process (block, filterFrame (param.base, param.depth, param.resonance)); });

    EXPECT_NEAR (filter.filters[0].getCutoffFrequency(), param.expectedHz, 0.001 * param.expectedHz);
    EXPECT_EQ (filter.filters[1].getCutoffFrequency(), filter.filters[0].getCutoffFrequency());
}

// Second case worked through: 3 + 5 x 0.35 = 4.75, times level 0.2 is 0.95, and 1 - exp(-0.95) =
// 0.613. Position is then 0.25 + 0.5 x 0.613 = 0.5566, and 85 x (3200 / 85)^0.5566 gives 640.5 Hz.
INSTANTIATE_TEST_SUITE_P (Positions, EnvelopeFilterCentre,
                          ::testing::Values (CentreCase { 48000.0, 0.5f, 0.0f, 0.35f, 0.4f, 521.54 },   // depth 0: fixed at base
                                             CentreCase { 48000.0, 0.25f, 0.5f, 0.35f, 0.2f, 640.50 },  // position 0.5566
                                             CentreCase { 48000.0, 0.5f, 1.0f, 0.35f, 1.0f, 3200.0 },   // clamps at the top
                                             CentreCase { 48000.0, 0.3f, -1.0f, 1.0f, 1.0f, 85.0 },     // sweeps down to 85 Hz
                                             CentreCase { 6000.0, 1.0f, 0.0f, 0.35f, 0.1f, 2700.0 })); // top 0.45 x 6000

// The cutoff moves only every 8 samples, starting with the first sample after a reset, and the
// cadence runs across block boundaries.
TEST (EnvelopeFilter, CutoffUpdatesEveryEightSamples)
{
    // The ramp keeps rising, so each update lands on a new cutoff. With base 0.1 and depth 0.8 the
    // position stays below 0.9, clear of the clamp, where updates would no longer show as changes.
    constexpr int length = 200;
    std::vector<float> ramp (length);
    for (int i = 0; i < length; ++i)
        ramp[(std::size_t) i] = 0.005f * (float) i;

    EnvelopeFilterState sampleBySample;
    sampleBySample.prepare (48000.0, 1);
    std::vector<int> changes;
    // Read before any sample is processed, so that the update on sample 0 counts as a change.
    float previous = sampleBySample.filters[0].getCutoffFrequency();
    int index = 0;

    const auto bySample = runInBlocks ({ ramp }, 1, [&] (juce::AudioBuffer<float>& block)
                                       {
                                           sampleBySample.process (block, filterFrame (0.1f, 0.8f, 0.5f));
                                           if (sampleBySample.filters[0].getCutoffFrequency() != previous)
                                               changes.push_back (index);
                                           previous = sampleBySample.filters[0].getCutoffFrequency();
                                           ++index;
                                       });

    std::vector<int> expected;
    for (int i = 0; i < length; i += 8)
        expected.push_back (i);

    EXPECT_EQ (changes, expected);

    // Blocks of five don't line up with the cadence of eight: the update at sample 8 falls on the
    // fourth sample of the second block. A counter restarted per block would give different
    // output.
    EnvelopeFilterState oddBlocks;
    oddBlocks.prepare (48000.0, 5);
    const auto byFive = runInBlocks ({ ramp }, 5, [&] (juce::AudioBuffer<float>& block)
                                    { oddBlocks.process (block, filterFrame (0.1f, 0.8f, 0.5f)); });

    EXPECT_EQ (byFive[0], bySample[0]);
}

// The band passes its centre and rejects two octaves away, on both channels.
TEST (EnvelopeFilter, BandPassAroundTheCentre)
{
    const double centre = 521.54; // base 0.5, depth 0
    std::array<double, 3> gains {};
    const std::array<double, 3> tones { centre / 4.0, centre, centre * 4.0 };

    for (std::size_t t = 0; t < tones.size(); ++t)
    {
        EnvelopeFilterState filter;
        filter.prepare (48000.0, 512);
        const auto input = sine (tones[t], 48000.0, 0.2f, 48000);
        const auto out = runInBlocks ({ input, input }, 512, [&] (juce::AudioBuffer<float>& block)
                                      { filter.process (block, filterFrame (0.5f, 0.0f, 0.35f)); });

        // Measured over the second half, to leave out the filter's onset.
        gains[t] = rms (out[0], 24000, 24000) / rms (input, 24000, 24000);
        EXPECT_EQ (out[0], out[1]);
    }

    EXPECT_GT (toDb (gains[1] / gains[0]), 6.0);
    EXPECT_GT (toDb (gains[1] / gains[2]), 6.0);
}
} // namespace
