#include "engine/SynthLayerState.h"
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
} // namespace
