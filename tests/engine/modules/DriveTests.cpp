#include "engine/modules/DriveState.h"
#include "engine/dsp/LaneMath.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

#include <limits>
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
// The drive written out sample by sample and channel by channel from its formulas, with the
// engine's rational four-lane tanh taken one value at a time (each lane gives the same result
// wherever it sits), to hold the block loop against bit for bit.
struct PlainDrive
{
    static float laneTanh (float x)
    {
        return zvvell::effects::tanhRationalLanes (zvvell::effects::splatLanes (x))[0];
    }

    static float exactTanh (float x)
    {
        return (float) std::tanh ((double) x);
    }

    float (*tanhOf) (float) = laneTanh;

    void process (std::vector<std::vector<float>>& io, std::size_t start, std::size_t count, const EngineFrame& frame, double sampleRate)
    {
        const float gain = std::clamp (frame.driveGain, 1.0f, 32.0f);
        const float edge = frame.driveEdge, amount = frame.driveAmount, lowKeep = frame.driveLowKeep;
        const float level = 0.82f + 0.12f * (1.0f - edge);
        const auto split = (float) (1.0 - std::exp (-2.0 * pi * 135.0 / sampleRate));
        const auto pole = (float) std::exp (-2.0 * pi * 4.5 / sampleRate);
        const float k = 1.0f + 10.0f * edge;

        for (std::size_t c = 0; c < io.size(); ++c)
        {
            for (std::size_t n = start; n < start + count; ++n)
            {
                const float x = io[c][n];
                low[c] += (x - low[c]) * split;
                const float hi = x - low[c];
                const float t1 = tanhOf (gain * x), t2 = tanhOf (gain * hi);
                const float t3 = tanhOf (k * t1), t4 = tanhOf (k * t2);
                const float full = t1 + edge * (t3 - t1);
                const float highShaped = t2 + edge * (t4 - t2);
                const float m = full + lowKeep * ((low[c] + highShaped) - full);
                const float y = x + amount * (level * m - x);
                const float out = y - prevIn[c] + pole * prevOut[c];
                prevIn[c] = y;
                prevOut[c] = out;
                io[c][n] = out;
            }
        }

        for (int c = 0; c < 2; ++c)
            if (! (std::isfinite (low[c]) && std::isfinite (prevIn[c]) && std::isfinite (prevOut[c])))
                low[0] = low[1] = prevIn[0] = prevIn[1] = prevOut[0] = prevOut[1] = 0.0f;
    }

    float low[2] {}, prevIn[2] {}, prevOut[2] {};
};

struct PlainCase
{
    double sampleRate;
    int channels;
    int blockSize;
    bool avx = false;
};

class DriveAgainstPlainFormulas : public ::testing::TestWithParam<PlainCase>
{
};

// Blocks of one sample, of lengths that leave a part of four lanes over, and longer than a
// chunk of the block loop; one or two channels; the settings change every block (edge 0 and 1,
// low-keep 0 and 1, gains up to the clamp) and one block carries a NaN, after which both forms
// start again from silence. Both the four-lane path and, where the processor has it, the AVX path
// (both channels in one register).
TEST_P (DriveAgainstPlainFormulas, MatchesSampleBySampleBitForBit)
{
    const auto param = GetParam();

    if (param.avx && ! DriveState::processorHasAvx())
        GTEST_SKIP() << "this processor has no AVX";

    DriveState drive;
    drive.useAvx = param.avx;
    drive.prepare (param.sampleRate, param.blockSize);
    PlainDrive plain;

    const auto length = (std::size_t) (param.sampleRate / 4.0);
    std::vector<std::vector<float>> input;
    for (int c = 0; c < param.channels; ++c)
    {
        auto signal = sine (55.0 * (c + 1), param.sampleRate, 0.6f, length);
        const auto hiss = noise (length, 0.3f, 50 + c);
        for (std::size_t n = 0; n < length; ++n)
            signal[n] = signal[n] * (float) std::exp (-5.0 * std::fmod ((double) n / param.sampleRate, 0.1)) + hiss[n] * (n % 3000 < 1500 ? 1.0f : 0.01f);
        input.push_back (signal);
    }
    input[0][length / 2] = std::numeric_limits<float>::quiet_NaN();

    auto expected = input;
    std::size_t done = 0;
    int blockIndex = 0;
    const auto out = runInBlocks (input, param.blockSize, [&] (juce::AudioBuffer<float>& block)
                                  {
                                      const int b = blockIndex++;
                                      const auto frame = driveFrame (b % 7 == 0 ? 0.00002f : 1.0f - 0.1f * (float) (b % 4), 1.0f + 7.7f * (float) (b % 6),
                                                                     0.25f * (float) (b % 5), 0.5f * (float) (b % 3));
                                      plain.process (expected, done, (std::size_t) block.getNumSamples(), frame, param.sampleRate);
                                      drive.process (block, frame);
                                      done += (std::size_t) block.getNumSamples();
                                  });

    for (int c = 0; c < param.channels; ++c)
    {
        const long differs = firstDifferentBits (out[(std::size_t) c], expected[(std::size_t) c]);
        EXPECT_EQ (differs, -1) << "channel " << c << ": " << out[(std::size_t) c][(std::size_t) std::max (differs, 0L)]
                                << " against " << expected[(std::size_t) c][(std::size_t) std::max (differs, 0L)];
    }

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (drive.low[c], plain.low[c]);
        EXPECT_EQ (drive.dcPrevOutput[c], plain.prevOut[c]);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, DriveAgainstPlainFormulas,
                          ::testing::Values (PlainCase { 48000.0, 2, 512 }, PlainCase { 48000.0, 1, 512 }, PlainCase { 44100.0, 2, 1 },
                                             PlainCase { 44100.0, 2, 67 }, PlainCase { 44100.0, 1, 130 }, PlainCase { 8000.0, 2, 3 },
                                             PlainCase { 48000.0, 2, 512, true }, PlainCase { 44100.0, 1, 130, true },
                                             PlainCase { 44100.0, 2, 1, true }, PlainCase { 44100.0, 2, 67, true }, PlainCase { 8000.0, 2, 3, true }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_" + (testInfo.param.channels == 2 ? "stereo" : "mono")
                                     + "_block" + std::to_string (testInfo.param.blockSize) + (testInfo.param.avx ? "_avx" : "");
                          });
// The drive's tanh is a rational approximation within 4.2e-7 of the exact value: through both
// stages, the mix and the DC blocker, the whole drive stays within 1e-5 of the same drive with the
// exact tanh, at the largest gains and edge.
TEST (Drive, StaysCloseToTheDriveWithTheExactTanh)
{
    for (const float edge : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (edge);
        PlainDrive lanes, exact;
        exact.tanhOf = PlainDrive::exactTanh;

        std::vector<std::vector<float>> input { noise (48000, 0.8f, 90), sine (61.7, rate, 0.9f, 48000) };
        auto viaLanes = input, viaExact = input;
        const auto frame = driveFrame (1.0f, 32.0f, edge, 0.5f);

        for (std::size_t start = 0; start < 48000; start += 480)
        {
            lanes.process (viaLanes, start, 480, frame, rate);
            exact.process (viaExact, start, 480, frame, rate);
        }

        for (std::size_t c = 0; c < input.size(); ++c)
        {
            double worst = 0.0;

            for (std::size_t n = 0; n < viaLanes[c].size(); ++n)
                worst = std::max (worst, (double) std::abs (viaLanes[c][n] - viaExact[c][n]));

            EXPECT_LT (worst, 1.0e-5) << "channel " << c;
        }
    }
}
} // namespace
