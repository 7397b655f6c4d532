#include "engine/dsp/ModuleMath.h"
#include "engine/modules/SynthLayerState.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
using namespace zvvell::test;
using zvvell::effects::SynthLayerState;

EngineFrame synthFrame (float ratio, float waveMix, float harmonic, float lowPassHz)
{
    EngineFrame frame;
    frame.synthLayerAmount = 1.0f;
    frame.synthRatio = ratio;
    frame.synthWaveMix = waveMix;
    frame.synthHarmonic = harmonic;
    frame.synthLowPassHz = lowPassHz;
    return frame;
}

// Magnitude of the one-pole low-pass y += (x - y) c at hz.
double onePoleGain (double c, double hz, double sampleRate)
{
    const auto z = std::polar (1.0, -2.0 * pi * hz / sampleRate);
    return std::abs (c / (1.0 - (1.0 - c) * z));
}

struct FadeCase
{
    double sampleRate;
    float pitchHz;
    float ratio;
    double expectedFade;
};

class SynthLayerHarmonicFade : public ::testing::TestWithParam<FadeCase>
{
};

// The second harmonic (0.35 x harmonic of the fundamental) fades out as it nears 0.45 x rate,
// over a width of 0.22 x that limit. At 8 kHz: full up to a 1404 Hz oscillator, gone from 1800 Hz.
TEST_P (SynthLayerHarmonicFade, SecondHarmonicFadesNearTheNyquistLimit)
{
    const auto param = GetParam();
    const double sr = param.sampleRate;
    const double oscillatorHz = param.pitchHz * param.ratio;
    SynthLayerState synth;
    synth.prepare (sr, 500);

    const auto length = (std::size_t) (2.0 * sr);
    const std::vector<float> level (length, 0.5f);
    const auto out = runInBlocks ({ level }, 500, [&] (juce::AudioBuffer<float>& block)
                                  { synth.process (block, synthFrame (param.ratio, 0.0f, 1.0f, 12000.0f), param.pitchHz, true, 1.0f); });

    std::vector<float> added (length);
    for (std::size_t i = 0; i < length; ++i)
        added[i] = out[0][i] - 0.5f;

    const auto window = (std::size_t) sr;
    const double fundamental = toneAmplitude (added, oscillatorHz, sr, window, window);
    const double second = toneAmplitude (added, 2.0 * oscillatorHz, sr, window, window);

    const double c = 1.0 - std::exp (-2.0 * pi * std::min (0.45 * sr, 12000.0) / sr);
    const double expectedFundamental = 0.5 * onePoleGain (c, oscillatorHz, sr);
    const double expectedSecond = 0.5 * 0.35 * param.expectedFade * onePoleGain (c, 2.0 * oscillatorHz, sr);

    EXPECT_NEAR (fundamental, expectedFundamental, 0.01 * expectedFundamental);
    EXPECT_NEAR (second, expectedSecond, 0.01 * expectedFundamental);
}

INSTANTIATE_TEST_SUITE_P (Limits, SynthLayerHarmonicFade,
                          ::testing::Values (FadeCase { 8000.0, 1000.0f, 1.0f, 1.0 },
                                             FadeCase { 8000.0, 1404.0f, 1.0f, 1.0 },
                                             FadeCase { 8000.0, 1600.0f, 1.0f, 400.0 / 792.0 },
                                             FadeCase { 8000.0, 1800.0f, 1.0f, 0.0 },
                                             FadeCase { 44100.0, 420.0f, 4.0f, 1.0 })); // 1680 Hz, harmonic at 3360 Hz

// Without a valid note the weight glides to 0 over 45 ms; the oscillator keeps running at its
// frequency, silent, and a returning note picks it up where it is.
TEST (SynthLayer, WeightDecaysWithoutValidNote)
{
    constexpr double sr = 48000.0;
    SynthLayerState synth;
    synth.prepare (sr, 48);
    juce::AudioBuffer<float> block (2, 48);

    auto run = [&] (bool valid, int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, block.getNumSamples());
            synth.process (block, synthFrame (1.0f, 0.5f, 0.3f, 3000.0f), 200.0f, valid, 0.9f);
        }
    };

    run (true, 500);
    ASSERT_NEAR (synth.weight, 0.9f, 1.0e-3f);
    ASSERT_NEAR (synth.frequencyHz, 200.0f, 0.01f);

    run (false, 45);
    EXPECT_NEAR (synth.weight, 0.9f * std::exp (-1.0f), 0.01f);

    run (false, 955);
    EXPECT_LT (synth.weight, 1.0e-7f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            EXPECT_NEAR (block.getSample (c, i), 0.5f, 1.0e-6f);

    const double phaseBefore = synth.phase;
    run (false, 1); // 48 samples at 200 Hz: a fifth of a cycle
    const double advanced = std::fmod (synth.phase - phaseBefore + 4.0 * pi, 2.0 * pi);
    EXPECT_NEAR (advanced, 2.0 * pi * 200.0 * 48.0 / sr, 1.0e-3);
    EXPECT_NEAR (synth.frequencyHz, 200.0f, 0.01f);
}
// The synth layer written out sample by sample from its formulas (the engine's fast sine,
// envelope, glides, band-limited saw, harmonic fade, low-pass and phase wrap, one step at a
// time), to hold the block loop against bit for bit.
struct PlainSynthLayer
{
    void process (std::vector<std::vector<float>>& io, std::size_t start, std::size_t count, const EngineFrame& frame, float trackedHz, bool valid,
                  float trackedWeight, double sampleRate)
    {
        using namespace zvvell::effects;
        const float amount = std::clamp (frame.synthLayerAmount, 0.0f, 1.0f);

        if (! (amount > moduleSkipAmount))
            return;

        const float ratio = std::clamp (frame.synthRatio, 0.25f, 4.0f), waveMix = std::clamp (frame.synthWaveMix, 0.0f, 1.0f);
        const float harmonic = std::clamp (frame.synthHarmonic, 0.0f, 1.0f), lowPassHz = std::clamp (frame.synthLowPassHz, 80.0f, 12000.0f);
        const float attack = timeCoefficient (3.5, sampleRate), release = timeCoefficient (110.0, sampleRate);
        const float target = std::clamp (trackedHz, 0.0f, 4000.0f) * ratio;
        const bool locked = valid && target >= 12.0f;
        const float frequencyGlide = glideStep (14.0, sampleRate), weightGlide = glideStep (locked ? 3.0 : 45.0, sampleRate);
        const auto nyquistLimit = (float) (0.45 * sampleRate);
        const float lowPassCoefficient = cutoffCoefficient (std::min (nyquistLimit, lowPassHz), sampleRate);

        for (std::size_t n = start; n < start + count; ++n)
        {
            const float x = io.size() == 2 ? (io[0][n] + io[1][n]) / 2.0f : io[0][n];
            envelope = followPeak (envelope, std::abs (x), attack, release);
            frequency += (std::clamp (target, 12.0f, std::max (nyquistLimit, 12.0f)) - frequency) * frequencyGlide;
            weight += ((locked ? std::clamp (trackedWeight, 0.0f, 1.0f) : 0.0f) - weight) * weightGlide;

            const auto s1 = (float) fastSin (phase);
            const auto s2 = (float) fastSin (2.0 * phase);
            const auto u = (float) (phase / twoPi);
            float saw = 2.0f * u - 1.0f;
            const float d = std::min (frequency * (float) (1.0 / sampleRate), 0.45f);

            if (d > 0.0f && u < d)
            {
                const float v = u / d;
                saw -= 2.0f * v - v * v - 1.0f;
            }
            else if (d > 0.0f && u > 1.0f - d)
            {
                const float v = (u - 1.0f) / d;
                saw -= v * v + 2.0f * v + 1.0f;
            }

            const float fade = std::clamp ((nyquistLimit - 2.0f * frequency) / std::max (1.0f, 0.22f * nyquistLimit), 0.0f, 1.0f);
            const float osc = s1 + waveMix * (saw - s1) + 0.35f * harmonic * fade * s2;
            lowPass += (osc * envelope * weight - lowPass) * lowPassCoefficient;
            phase = wrapPhase (phase + twoPi / sampleRate * frequency);

            for (auto& channel : io)
                channel[n] += lowPass * amount;
        }
    }

    double phase = 0.0;
    float frequency = 55.0f, envelope = 0.0f, weight = 0.0f, lowPass = 0.0f;
};

struct PlainCase
{
    double sampleRate;
    int channels;
    int blockSize;
};

class SynthLayerAgainstPlainFormulas : public ::testing::TestWithParam<PlainCase>
{
};

// Blocks of one sample, of odd lengths and of whole groups of lanes, one or two channels. The
// tracked pitch holds for long runs (so the glides arrive and stop moving) and jumps: a low
// note, the top of the range (the oscillator glides through the harmonic's fade into a wide
// saw correction), a lost note, a ratio that asks for less than 12 Hz, settings that change,
// and a stretch at amount 0 (skipped, state kept).
TEST_P (SynthLayerAgainstPlainFormulas, MatchesSampleBySampleBitForBit)
{
    const auto param = GetParam();
    SynthLayerState synth;
    synth.prepare (param.sampleRate, param.blockSize);
    PlainSynthLayer plain;

    const auto input = repeatedPlucks (param.channels, param.sampleRate, 3.0);

    auto expected = input;
    std::size_t done = 0;
    const auto out = runInBlocks (input, param.blockSize, [&] (juce::AudioBuffer<float>& block)
                                  {
                                      const double t = (double) done / param.sampleRate;
                                      auto frame = t < 2.2 ? synthFrame (t < 0.8 ? 1.0f : (t < 1.4 ? 4.0f : 0.25f), 0.6f, 0.4f, 1800.0f)
                                                           : synthFrame (0.5f, 1.0f, 1.0f, 12000.0f);
                                      frame.synthLayerAmount = t > 2.6 && t < 2.7 ? 0.0f : 0.7f;
                                      const float pitch = t < 0.8 ? 82.4f : (t < 1.4 ? 4000.0f : (t < 2.2 ? 41.2f : 110.0f));
                                      const bool valid = ! (t > 1.2 && t < 1.3);
                                      const float pitchWeight = t < 2.4 ? 0.8f : 0.55f;
                                      plain.process (expected, done, (std::size_t) block.getNumSamples(), frame, pitch, valid, pitchWeight, param.sampleRate);
                                      synth.process (block, frame, pitch, valid, pitchWeight);
                                      done += (std::size_t) block.getNumSamples();
                                  });

    for (int c = 0; c < param.channels; ++c)
    {
        const long differs = firstDifferentBits (out[(std::size_t) c], expected[(std::size_t) c]);
        EXPECT_EQ (differs, -1) << "channel " << c << ": " << out[(std::size_t) c][(std::size_t) std::max (differs, 0L)]
                                << " against " << expected[(std::size_t) c][(std::size_t) std::max (differs, 0L)];
    }

    EXPECT_EQ (synth.phase, plain.phase);
    EXPECT_EQ (synth.frequencyHz, plain.frequency);
    EXPECT_EQ (synth.weight, plain.weight);
    EXPECT_EQ (synth.envelope, plain.envelope);
    EXPECT_EQ (synth.lowPass, plain.lowPass);
}

INSTANTIATE_TEST_SUITE_P (Cases, SynthLayerAgainstPlainFormulas,
                          ::testing::Values (PlainCase { 48000.0, 2, 512 }, PlainCase { 48000.0, 1, 63 }, PlainCase { 44100.0, 2, 1 },
                                             PlainCase { 44100.0, 2, 130 }, PlainCase { 8000.0, 1, 3 }, PlainCase { 96000.0, 2, 4 }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_" + (testInfo.param.channels == 2 ? "stereo" : "mono")
                                     + "_block" + std::to_string (testInfo.param.blockSize);
                          });
} // namespace
