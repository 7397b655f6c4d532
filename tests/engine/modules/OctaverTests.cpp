#include "engine/dsp/ModuleMath.h"
#include "engine/modules/OctaverState.h"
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
// The octaver written out sample by sample from its formulas (the engine's fast sine, envelope,
// glides and phase wrap, one step at a time), to hold the block loop against bit for bit.
struct PlainOctaver
{
    void process (std::vector<std::vector<float>>& io, std::size_t start, std::size_t count, const EngineFrame& frame, float pitchHz, bool valid,
                  float pitchWeight, double sampleRate)
    {
        using namespace zvvell::effects;
        const float attack = timeCoefficient (2.0, sampleRate), release = timeCoefficient (105.0, sampleRate);
        const float target = pitchHz * std::clamp (frame.octaveRatio, 0.25f, 2.0f);
        const bool locked = valid && target >= 12.0f;
        const float frequencyGlide = glideStep (18.0, sampleRate), weightGlide = glideStep (locked ? 4.0 : 35.0, sampleRate);
        const float gain = 0.72f * frame.octaverAmount;

        for (std::size_t n = start; n < start + count; ++n)
        {
            const float x = io.size() == 2 ? (io[0][n] + io[1][n]) / 2.0f : io[0][n];
            envelope = followPeak (envelope, std::abs (x), attack, release);
            frequency += (std::clamp (target, 12.0f, 1000.0f) - frequency) * frequencyGlide;
            weight += ((locked ? pitchWeight : 0.0f) - weight) * weightGlide;
            const float out = (float) fastSin (phase) * envelope * weight * gain;
            phase = wrapPhase (phase + twoPi / sampleRate * frequency);

            for (auto& channel : io)
                channel[n] += out;
        }
    }

    double phase = 0.0;
    float frequency = 55.0f, envelope = 0.0f, weight = 0.0f;
};

struct PlainCase
{
    double sampleRate;
    int channels;
    int blockSize;
};

class OctaverAgainstPlainFormulas : public ::testing::TestWithParam<PlainCase>
{
};

// Blocks of one sample, of odd lengths and longer than a stretch of the block loop, one or two
// channels; the tracked pitch holds for long runs of blocks (so the glides arrive and stop
// moving) and then jumps, the note is lost and found again, and the ratio goes below 12 Hz.
TEST_P (OctaverAgainstPlainFormulas, MatchesSampleBySampleBitForBit)
{
    const auto param = GetParam();
    OctaverState octaver;
    octaver.prepare (param.sampleRate, param.blockSize);
    PlainOctaver plain;

    const auto input = repeatedPlucks (param.channels, param.sampleRate, 3.0);

    auto expected = input;
    std::size_t done = 0;
    const auto out = runInBlocks (input, param.blockSize, [&] (juce::AudioBuffer<float>& block)
                                  {
                                      const double t = (double) done / param.sampleRate;
                                      const float pitch = t < 1.0 ? 82.4f : (t < 1.7 ? 110.0f : 41.2f);
                                      const bool valid = ! (t > 1.2 && t < 1.3);
                                      const float ratio = t < 2.4 ? 0.5f : 0.25f;
                                      plain.process (expected, done, (std::size_t) block.getNumSamples(), octaverFrame (ratio), pitch, valid, 0.8f, param.sampleRate);
                                      octaver.process (block, octaverFrame (ratio), pitch, valid, 0.8f);
                                      done += (std::size_t) block.getNumSamples();
                                  });

    for (int c = 0; c < param.channels; ++c)
    {
        const long differs = firstDifferentBits (out[(std::size_t) c], expected[(std::size_t) c]);
        EXPECT_EQ (differs, -1) << "channel " << c << ": " << out[(std::size_t) c][(std::size_t) std::max (differs, 0L)]
                                << " against " << expected[(std::size_t) c][(std::size_t) std::max (differs, 0L)];
    }

    EXPECT_EQ (octaver.phase, plain.phase);
    EXPECT_EQ (octaver.frequencyHz, plain.frequency);
    EXPECT_EQ (octaver.weight, plain.weight);
    EXPECT_EQ (octaver.envelope, plain.envelope);
}

INSTANTIATE_TEST_SUITE_P (Cases, OctaverAgainstPlainFormulas,
                          ::testing::Values (PlainCase { 48000.0, 2, 512 }, PlainCase { 48000.0, 1, 63 }, PlainCase { 44100.0, 2, 1 },
                                             PlainCase { 44100.0, 2, 130 }, PlainCase { 8000.0, 1, 3 }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_" + (testInfo.param.channels == 2 ? "stereo" : "mono")
                                     + "_block" + std::to_string (testInfo.param.blockSize);
                          });
} // namespace
