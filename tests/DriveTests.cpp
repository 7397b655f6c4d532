#include "engine/DriveState.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using namespace zvvell::test;
using zvvell::effects::DriveState;

constexpr double rate = 48000.0;

EngineFrame driveFrame (float amount, float gain, float edge, float lowKeep)
{
    EngineFrame frame;
    frame.driveAmount = amount;
    frame.driveGain = gain;
    frame.driveEdge = edge;
    frame.driveLowKeep = lowKeep;
    return frame;
}

// Harmonics 2 to 7 relative to the fundamental, over the second half second.
double harmonicDistortion (const std::vector<float>& y, double hz)
{
    double harmonics = 0.0;

    for (int k = 2; k <= 7; ++k)
        harmonics += std::pow (toneAmplitude (y, hz * k, rate, 24000, 24000), 2.0);

    return std::sqrt (harmonics) / toneAmplitude (y, hz, rate, 24000, 24000);
}

struct DistortionCase
{
    double toneHz;
    float lowKeep;
    float edge;
    double minDistortion;
    double maxDistortion;
};

class DriveDistortion : public ::testing::TestWithParam<DistortionCase>
{
};

// With full low-keep only the band above 135 Hz is driven: a 40 Hz tone stays nearly clean
// while a 1 kHz tone saturates, and the edge stage hardens it further.
TEST_P (DriveDistortion, LowKeepSparesLowTones)
{
    const auto param = GetParam();
    DriveState drive;
    drive.prepare (rate, 512);

    const auto out = runInBlocks ({ sine (param.toneHz, rate, 0.5f, 48000) }, 512, [&] (juce::AudioBuffer<float>& block)
                                  { drive.process (block, driveFrame (1.0f, 4.0f, param.edge, param.lowKeep)); });

    const double distortion = harmonicDistortion (out[0], param.toneHz);
    EXPECT_GE (distortion, param.minDistortion);
    EXPECT_LE (distortion, param.maxDistortion);
}

INSTANTIATE_TEST_SUITE_P (Tones, DriveDistortion,
                          ::testing::Values (DistortionCase { 40.0, 1.0f, 0.0f, 0.0, 0.03 },      // low tone, lows kept: clean
                                             DistortionCase { 40.0, 0.0f, 0.0f, 0.15, 1.0 },      // low tone, full band: driven
                                             DistortionCase { 1000.0, 1.0f, 0.0f, 0.15, 1.0 },    // high tone: driven
                                             DistortionCase { 1000.0, 1.0f, 1.0f, 0.35, 1.0 })); // edge hardens it

// The DC blocker runs on the whole result, so even a nearly dry drive removes an offset while
// the tone itself passes.
TEST (Drive, DcBlockerRemovesOffsetAtAnyAmount)
{
    for (const float amount : { 0.00002f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (amount);
        DriveState drive;
        drive.prepare (rate, 512);

        auto input = sine (200.0, rate, 0.1f, 96000);
        for (auto& v : input)
            v += 0.3f;

        const auto out = runInBlocks ({ input, input }, 512, [&] (juce::AudioBuffer<float>& block)
                                      { drive.process (block, driveFrame (amount, 8.0f, 0.3f, 0.5f)); });

        for (const auto& channel : out)
        {
            const double mean = std::accumulate (channel.begin() + 48000, channel.end(), 0.0) / 48000.0;
            EXPECT_NEAR (mean, 0.0, 1.0e-3);
        }

        if (amount < 0.001f)
        {
            EXPECT_NEAR (toneAmplitude (out[0], 200.0, rate, 48000, 48000), 0.1, 0.001);
        }
    }
}
} // namespace
