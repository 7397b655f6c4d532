#include "engine/modules/EnvelopeFilterState.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cstring>
#include <limits>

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

    const std::vector<float> level ((std::size_t) param.sampleRate / 2, param.level);
    runInBlocks ({ level, level }, 256, [&] (juce::AudioBuffer<float>& block)
                 { filter.process (block, filterFrame (param.base, param.depth, param.resonance)); });

    EXPECT_NEAR (filter.filters[0].getCutoffFrequency(), param.expectedHz, 0.001 * param.expectedHz);
    EXPECT_EQ (filter.filters[1].getCutoffFrequency(), filter.filters[0].getCutoffFrequency());
}

INSTANTIATE_TEST_SUITE_P (Positions, EnvelopeFilterCentre,
                          ::testing::Values (CentreCase { 48000.0, 0.5f, 0.0f, 0.35f, 0.4f, 521.54 },   // depth 0: fixed at base
                                             CentreCase { 48000.0, 0.25f, 0.5f, 0.35f, 0.2f, 640.50 },  // position 0.5566
                                             CentreCase { 48000.0, 0.5f, 1.0f, 0.35f, 1.0f, 3200.0 },   // clamps at the top
                                             CentreCase { 48000.0, 0.3f, -1.0f, 1.0f, 1.0f, 85.0 },     // sweeps down to 85 Hz
                                             CentreCase { 6000.0, 1.0f, 0.0f, 0.35f, 0.1f, 2700.0 })); // top 0.45 x 6000

// The module written out sample by sample from its formulas, driving its own two JUCE filters
// directly, to hold the block loop against.
struct PlainEnvelopeFilter
{
    explicit PlainEnvelopeFilter (double sampleRate) : rate (sampleRate)
    {
        for (auto& filter : filters)
        {
            filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
            filter.prepare ({ rate, 512, 1 });
        }
    }

    void process (std::vector<std::vector<float>>& io, std::size_t start, std::size_t count, const EngineFrame& frame)
    {
        const int chans = (int) io.size();
        const float top = (float) std::min (0.45 * rate, 3200.0);
        const auto attack = (float) std::exp (-1.0 / std::max (0.003 * rate, 1.0));
        const auto release = (float) std::exp (-1.0 / std::max (0.085 * rate, 1.0));
        const float sensitivity = 3.0f + 5.0f * frame.filterResonance;

        for (auto& filter : filters)
            filter.setResonance (0.25f + 0.72f * frame.filterResonance);

        for (std::size_t n = start; n < start + count; ++n)
        {
            const float x = chans == 2 ? (io[0][n] + io[1][n]) / 2.0f : io[0][n];
            const float c = envelope < std::abs (x) ? attack : release;
            envelope = c * envelope + (1.0f - c) * std::abs (x);

            if (--countdown <= 0)
            {
                countdown = 8;
                // max before min: a NaN envelope gives position 0 (std::clamp would pass the NaN on).
                const float position = std::min (1.0f, std::max (0.0f, frame.filterBase + frame.filterDepth * (1.0f - std::exp (-sensitivity * envelope))));
                for (auto& filter : filters)
                    filter.setCutoffFrequency (std::min (85.0f * std::pow (top / 85.0f, position), top));
            }

            for (int ch = 0; ch < chans; ++ch)
            {
                float& sample = io[(std::size_t) ch][n];
                lastBandPass[ch] = filters[(std::size_t) ch].processSample (0, sample);
                sample += frame.filterAmount * (1.65f * lastBandPass[ch] - sample);
            }
        }

        // A non-finite sample clears the envelope, the countdown and the filters' state.
        if (! (std::isfinite (envelope) && std::isfinite (lastBandPass[0]) && std::isfinite (lastBandPass[1])))
        {
            for (auto& filter : filters)
                filter.reset();

            envelope = 0.0f;
            countdown = 0;
        }

        lastBandPass[0] = lastBandPass[1] = 0.0f;
    }

    double rate;
    std::array<juce::dsp::StateVariableTPTFilter<float>, 2> filters;
    float envelope = 0.0f;
    int countdown = 0;
    float lastBandPass[2] {};
};

struct PlainCase
{
    double sampleRate;
    int channels;
    int blockSize;
    float depth;
    bool nanInInput = false;
};

class EnvelopeFilterAgainstPlainFormulas : public ::testing::TestWithParam<PlainCase>
{
};

// Blocks shorter and longer than the stretch the envelope is worked out ahead of the filters,
// one or two channels, a sweeping band and a fixed one, with the resonance changing every block:
// the same samples to the bit. With a NaN in the input both start again from a cleared envelope
// and filters.
TEST_P (EnvelopeFilterAgainstPlainFormulas, MatchesSampleBySample)
{
    const auto param = GetParam();
    EnvelopeFilterState filter;
    filter.prepare (param.sampleRate, param.blockSize);
    PlainEnvelopeFilter plain (param.sampleRate);

    const auto length = (std::size_t) param.sampleRate;
    std::vector<std::vector<float>> input;
    for (int c = 0; c < param.channels; ++c)
    {
        auto signal = sine (110.0 * (c + 1), param.sampleRate, 0.5f, length);
        const auto hiss = noise (length, 0.2f, 40 + c);
        for (std::size_t n = 0; n < length; ++n)
            signal[n] = signal[n] * (float) std::exp (-4.0 * std::fmod ((double) n / param.sampleRate, 0.25)) + hiss[n];
        input.push_back (signal);
    }

    if (param.nanInInput)
        input[0][length / 3] = std::numeric_limits<float>::quiet_NaN();

    auto expected = input;
    std::size_t done = 0;
    int blockIndex = 0;
    const auto out = runInBlocks (input, param.blockSize, [&] (juce::AudioBuffer<float>& block)
                                  {
                                      const auto frame = filterFrame (0.3f, param.depth, 0.2f * (float) ((blockIndex++ / 3) % 6));
                                      plain.process (expected, done, (std::size_t) block.getNumSamples(), frame);
                                      filter.process (block, frame);
                                      done += (std::size_t) block.getNumSamples();
                                  });

    if (! param.nanInInput)
    {
        for (int c = 0; c < param.channels; ++c)
            for (std::size_t n = 0; n < length; ++n)
                ASSERT_NEAR (out[(std::size_t) c][n], expected[(std::size_t) c][n], 1.0e-6f) << "channel " << c << ", sample " << n;
    }

    for (int c = 0; c < param.channels; ++c)
    {
        const long differs = firstDifferentBits (out[(std::size_t) c], expected[(std::size_t) c]);
        EXPECT_EQ (differs, -1) << "channel " << c << ": " << out[(std::size_t) c][(std::size_t) std::max (differs, 0L)]
                                << " against " << expected[(std::size_t) c][(std::size_t) std::max (differs, 0L)];
    }

    EXPECT_EQ (filter.filters[0].getCutoffFrequency(), plain.filters[0].getCutoffFrequency());
    EXPECT_EQ (filter.filters[1].getCutoffFrequency(), plain.filters[1].getCutoffFrequency());
    EXPECT_EQ (filter.envelope, plain.envelope);
    EXPECT_EQ (filter.controlCountdown, plain.countdown);
}

INSTANTIATE_TEST_SUITE_P (Cases, EnvelopeFilterAgainstPlainFormulas,
                          ::testing::Values (PlainCase { 48000.0, 2, 512, 0.6f },
                                             PlainCase { 48000.0, 2, 1, -0.8f },
                                             PlainCase { 44100.0, 2, 15, 0.6f },
                                             PlainCase { 44100.0, 1, 16, 0.6f },
                                             PlainCase { 44100.0, 2, 17, 1.0f },
                                             PlainCase { 8000.0, 1, 3000, 0.5f },
                                             PlainCase { 48000.0, 2, 256, 0.0f },
                                             PlainCase { 48000.0, 2, 512, 0.6f, true },
                                             PlainCase { 44100.0, 2, 61, 1.0f, true },
                                             PlainCase { 8000.0, 1, 130, 0.5f, true }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.sampleRate) + "Hz_" + (testInfo.param.channels == 2 ? "stereo" : "mono")
                                     + "_block" + std::to_string (testInfo.param.blockSize) + (testInfo.param.depth < 0.0f ? "_depthMinus" : "_depth")
                                     + std::to_string ((int) std::abs (testInfo.param.depth * 10.0f)) + (testInfo.param.nanInInput ? "_withNaN" : "");
                          });

// The cutoff moves only every 8 samples, starting with the first sample after a reset, and the
// cadence runs across block boundaries.
TEST (EnvelopeFilter, CutoffUpdatesEveryEightSamples)
{
    constexpr int length = 200;
    std::vector<float> ramp (length);
    for (int i = 0; i < length; ++i)
        ramp[(std::size_t) i] = 0.005f * (float) i;

    EnvelopeFilterState sampleBySample;
    sampleBySample.prepare (48000.0, 1);
    std::vector<int> changes;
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

        gains[t] = rms (out[0], 24000, 24000) / rms (input, 24000, 24000);
        EXPECT_EQ (out[0], out[1]);
    }

    EXPECT_GT (toDb (gains[1] / gains[0]), 6.0);
    EXPECT_GT (toDb (gains[1] / gains[2]), 6.0);
}

// The lane step's band-pass output against JUCE's state-variable filter in band-pass mode, one
// filter of its own settings in each lane: every output to the bit, with the settings moved
// mid-run (the state kept) and loud, tiny and impulsive input.
TEST (EnvelopeFilter, BandPassLaneStepEqualsJuceFilterToTheBit)
{
    using zvvell::effects::FloatLanes;
    using zvvell::effects::TptLowPass;

    struct Setting
    {
        double rate;
        float cutoff;
        float resonance;
    };

    const Setting settings[][4] = {
        { { 48000.0, 85.0f, 0.25f }, { 48000.0, 3200.0f, 0.97f }, { 48000.0, 521.54f, 0.502f }, { 48000.0, 1000.0f, 0.70710678f } },
        { { 44100.0, 85.0f, 0.97f }, { 44100.0, 2975.3f, 0.25f }, { 8000.0, 3599.0f, 0.6f }, { 192000.0, 0.01f, 0.4f } },
    };

    const auto bits = [] (float v)
    {
        std::uint32_t b;
        std::memcpy (&b, &v, sizeof (b));
        return b;
    };

    for (const auto& laneSettings : settings)
    {
        juce::dsp::StateVariableTPTFilter<float> reference[4];
        TptLowPass coefficients[4];
        FloatLanes s1 {}, s2 {};
        juce::Random random (77);

        for (int l = 0; l < 4; ++l)
        {
            reference[l].setType (juce::dsp::StateVariableTPTFilterType::bandpass);
            reference[l].prepare ({ laneSettings[l].rate, 64, 1 });
        }

        for (int stretch = 0; stretch < 5; ++stretch)
        {
            FloatLanes g, gPlusR2, h;

            for (int l = 0; l < 4; ++l)
            {
                const auto& setting = laneSettings[l];
                const float cutoff = setting.cutoff * (1.0f + 0.15f * (float) stretch);
                const float resonance = setting.resonance + 0.01f * (float) stretch;
                reference[l].setCutoffFrequency (cutoff);
                reference[l].setResonance (resonance);
                coefficients[l].setCoefficients (cutoff, resonance, setting.rate);
                g[l] = coefficients[l].g;
                gPlusR2[l] = coefficients[l].g + coefficients[l].r2;
                h[l] = coefficients[l].h;
            }

            for (int i = 0; i < 400; ++i)
            {
                const float scale = i < 80 ? 6.0f : (i < 160 ? 1.0e-7f : 0.5f);
                FloatLanes x;
                float expected[4];

                for (int l = 0; l < 4; ++l)
                {
                    x[l] = i % 61 == 0 ? 1.0f : scale * (2.0f * random.nextFloat() - 1.0f);
                    expected[l] = reference[l].processSample (0, x[l]);
                }

                const FloatLanes y = zvvell::effects::tptBandPassLanes (x, g, gPlusR2, h, s1, s2);

                for (int l = 0; l < 4; ++l)
                    ASSERT_EQ (bits (y[l]), bits (expected[l])) << "lane " << l << ", stretch " << stretch << ", sample " << i;
            }
        }
    }
}
} // namespace
