#include "engine/modules/GraphicEq.h"
#include "engine/modules/OutputStage.h"
#include "engine/modules/WidthAndBlend.h"
#include "support/ModuleSignals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>

namespace
{
using namespace zvvell::test;
using zvvell::effects::GraphicEq;

using Gains = std::array<float, GraphicEq::numBands>;

// All gains at 0 dB are an exact identity, also at a rate where the top band had to be moved
// below Nyquist.
TEST (GraphicEq, FlatIsExactIdentity)
{
    for (const double sr : { 8000.0, 44100.0 })
    {
        SCOPED_TRACE (sr);
        GraphicEq eq;
        eq.resetState();
        eq.updateCoefficients (sr, Gains {});

        const std::vector<std::vector<float>> input { noise (4096, 0.9f, 3), noise (4096, 0.9f, 4) };
        const auto out = runInBlocks (input, 512, [&] (juce::AudioBuffer<float>& block)
                                      {
                                          eq.updateCoefficients (sr, Gains {});
                                          eq.process (block);
                                      });

        EXPECT_EQ (out, input);
    }
}

struct CentreGainCase
{
    double sampleRate;
    int band;
    float gainDb;
};

class GraphicEqCentreGain : public ::testing::TestWithParam<CentreGainCase>
{
};

// A band's gain is met at its centre frequency within 0.1 dB.
TEST_P (GraphicEqCentreGain, GainAtCentre)
{
    const auto param = GetParam();
    const double centre = GraphicEq::centreHz[(std::size_t) param.band];
    Gains gains {};
    gains[(std::size_t) param.band] = param.gainDb;

    GraphicEq eq;
    eq.resetState();
    eq.updateCoefficients (param.sampleRate, gains);

    const auto n = (std::size_t) param.sampleRate;
    const auto input = sine (centre, param.sampleRate, 0.1f, 2 * n);
    const auto out = runInBlocks ({ input, input }, 512, [&] (juce::AudioBuffer<float>& block) { eq.process (block); });

    for (const auto& channel : out)
        EXPECT_NEAR (toDb (toneAmplitude (channel, centre, param.sampleRate, n, n) / 0.1), param.gainDb, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Bands, GraphicEqCentreGain,
                          ::testing::Values (CentreGainCase { 44100.0, 0, 12.0f },
                                             CentreGainCase { 48000.0, 0, 12.0f },
                                             CentreGainCase { 44100.0, 4, -12.0f },
                                             CentreGainCase { 48000.0, 4, -12.0f },
                                             CentreGainCase { 48000.0, 2, 6.0f }));

// A gain change rewrites the coefficients but keeps each slot's filter state, so the sound does
// not restart; a mono block leaves the second channel's slots alone; only resetState clears.
TEST (GraphicEq, GainChangeKeepsFilterState)
{
    constexpr double sr = 48000.0;
    GraphicEq eq;
    eq.resetState();
    eq.updateCoefficients (sr, Gains { 6.0f, 6.0f, 6.0f, 6.0f, 6.0f });

    juce::AudioBuffer<float> stereo (2, 300);
    stereo.copyFrom (0, 0, noise (300, 0.5f, 5).data(), 300);
    stereo.copyFrom (1, 0, noise (300, 0.5f, 6).data(), 300);
    eq.process (stereo);

    const float z1 = eq.slots[0][4].z1, z2 = eq.slots[0][4].z2, b0 = eq.slots[0][4].b0;
    ASSERT_NE (z1, 0.0f);
    eq.updateCoefficients (sr, Gains { 6.0f, 6.0f, 6.0f, 6.0f, -9.0f });
    EXPECT_EQ (eq.slots[0][4].z1, z1);
    EXPECT_EQ (eq.slots[0][4].z2, z2);
    EXPECT_NE (eq.slots[0][4].b0, b0);

    float secondChannel[GraphicEq::numBands][2];
    for (int b = 0; b < GraphicEq::numBands; ++b)
    {
        secondChannel[b][0] = eq.slots[1][b].z1;
        secondChannel[b][1] = eq.slots[1][b].z2;
    }

    juce::AudioBuffer<float> mono (1, 300);
    mono.copyFrom (0, 0, noise (300, 0.5f, 7).data(), 300);
    eq.process (mono);

    for (int b = 0; b < GraphicEq::numBands; ++b)
    {
        EXPECT_EQ (eq.slots[1][b].z1, secondChannel[b][0]);
        EXPECT_EQ (eq.slots[1][b].z2, secondChannel[b][1]);
    }

    eq.resetState();
    for (const auto& channel : eq.slots)
        for (const auto& slot : channel)
            EXPECT_TRUE (slot.z1 == 0.0f && slot.z2 == 0.0f && slot.active);
}

// The two channels are filtered independently: a stereo block gives, on each channel, exactly
// what that channel alone gives as a mono block, state included, at any block length.
TEST (GraphicEq, StereoChannelsMatchEachChannelAlone)
{
    constexpr double sr = 44100.0;
    const Gains gains { 9.0f, -6.0f, 4.0f, -3.0f, 12.0f };
    const std::vector<std::vector<float>> input { noise (3000, 0.8f, 10), noise (3000, 0.8f, 11) };

    for (const int blockSize : { 1, 2, 3, 4, 5, 7, 512 })
    {
        SCOPED_TRACE (blockSize);
        GraphicEq both, left, right;

        for (auto* eq : { &both, &left, &right })
        {
            eq->resetState();
            eq->updateCoefficients (sr, gains);
        }

        const auto stereo = runInBlocks (input, blockSize, [&] (juce::AudioBuffer<float>& block) { both.process (block); });
        const auto leftAlone = runInBlocks ({ input[0] }, blockSize, [&] (juce::AudioBuffer<float>& block) { left.process (block); });
        const auto rightAlone = runInBlocks ({ input[1] }, blockSize, [&] (juce::AudioBuffer<float>& block) { right.process (block); });

        EXPECT_EQ (stereo[0], leftAlone[0]);
        EXPECT_EQ (stereo[1], rightAlone[0]);

        for (int b = 0; b < GraphicEq::numBands; ++b)
        {
            EXPECT_EQ (both.slots[0][b].z1, left.slots[0][b].z1) << "band " << b;
            EXPECT_EQ (both.slots[0][b].z2, left.slots[0][b].z2) << "band " << b;
            EXPECT_EQ (both.slots[1][b].z1, right.slots[0][b].z1) << "band " << b;
            EXPECT_EQ (both.slots[1][b].z2, right.slots[0][b].z2) << "band " << b;
        }
    }
}

// Repeated updates with the same settings keep the coefficients, and every change of a gain or
// of the rate (a non-finite gain included) gives what a fresh update with those settings gives.
TEST (GraphicEq, CoefficientsFollowEveryChangeOfGainOrRate)
{
    struct Step
    {
        double sampleRate;
        Gains gains;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Step> steps { { 48000.0, { 3.0f, 0.0f, -2.0f, 0.0f, 6.0f } },
                                    { 48000.0, { 3.0f, 0.0f, -2.0f, 0.0f, 6.0f } },
                                    { 48000.0, { 3.0f, 0.0f, -2.0f, 0.0f, 6.5f } },
                                    { 44100.0, { 3.0f, 0.0f, -2.0f, 0.0f, 6.5f } },
                                    { 44100.0, { nan, 0.0f, -2.0f, 0.0f, 6.5f } },
                                    { 44100.0, { nan, 0.0f, -2.0f, 0.0f, 6.5f } },
                                    { 44100.0, { 3.0f, 0.0f, -2.0f, 0.0f, 6.5f } },
                                    { 8000.0, { 3.0f, 0.0f, -2.0f, 0.0f, 6.5f } } };

    GraphicEq eq;

    for (std::size_t s = 0; s < steps.size(); ++s)
    {
        SCOPED_TRACE (s);
        eq.updateCoefficients (steps[s].sampleRate, steps[s].gains);
        GraphicEq fresh;
        fresh.updateCoefficients (steps[s].sampleRate, steps[s].gains);

        for (int c = 0; c < GraphicEq::numChannels; ++c)
        {
            for (int b = 0; b < GraphicEq::numBands; ++b)
            {
                const auto& slot = eq.slots[c][b];
                const auto& expected = fresh.slots[c][b];
                EXPECT_TRUE (slot.b0 == expected.b0 && slot.b1 == expected.b1 && slot.b2 == expected.b2
                             && slot.a1 == expected.a1 && slot.a2 == expected.a2 && slot.active)
                    << "channel " << c << ", band " << b;
            }
        }
    }
}

// Every band keeps its poles inside the unit circle and its output finite and decaying at any
// rate from 8 kHz to 192 kHz (at 9 kHz and below the 4500 Hz band would otherwise sit above
// Nyquist and blow up).
TEST (GraphicEq, StableFrom8To192kHz)
{
    const std::array<Gains, 4> settings { Gains { 12.0f, 12.0f, 12.0f, 12.0f, 12.0f },
                                          Gains { -12.0f, -12.0f, -12.0f, -12.0f, -12.0f },
                                          Gains { 0.0f, 0.0f, 0.0f, 0.0f, 3.0f },
                                          Gains { -12.0f, 12.0f, -12.0f, 12.0f, -12.0f } };

    for (const double sr : { 8000.0, 8820.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& gains : settings)
        {
            SCOPED_TRACE (testing::Message() << sr << " Hz, air " << gains[4] << " dB");
            GraphicEq eq;
            eq.resetState();
            eq.updateCoefficients (sr, gains);

            for (int b = 0; b < GraphicEq::numBands; ++b)
            {
                const auto& slot = eq.slots[0][b];
                const std::complex<double> a1 (slot.a1), a2 (slot.a2);
                const auto root = std::sqrt (a1 * a1 - 4.0 * a2);
                EXPECT_LT (std::abs ((-a1 + root) / 2.0), 1.0) << "band " << b;
                EXPECT_LT (std::abs ((-a1 - root) / 2.0), 1.0) << "band " << b;
            }

            const auto n = (std::size_t) sr / 2;
            auto signal = noise (2 * n, 0.5f, 8);
            std::fill (signal.begin() + (std::ptrdiff_t) n, signal.end(), 0.0f);
            const auto out = runInBlocks ({ signal }, 512, [&] (juce::AudioBuffer<float>& block) { eq.process (block); });

            float peak = 0.0f;
            for (const auto v : out[0])
            {
                ASSERT_TRUE (std::isfinite (v));
                peak = std::max (peak, std::abs (v));
            }

            EXPECT_LT (peak, 8.0f);
            EXPECT_LT (rms (out[0], out[0].size() - n / 10, n / 10), 1.0e-4);
        }
    }
}

// A slot that has never been given coefficients passes the signal untouched.
TEST (GraphicEq, InactiveSlotsPassThrough)
{
    GraphicEq eq;
    const auto input = noise (512, 0.7f, 9);
    const auto out = runInBlocks ({ input }, 512, [&] (juce::AudioBuffer<float>& block) { eq.process (block); });
    EXPECT_EQ (out[0], input);
}
// Updating and processing in one step gives what the update followed by process gives, to the
// bit, output and filter state, across changes of gain and rate from block to block, for stereo
// and mono blocks, and a slot left inactive is made active again by the update as before.
TEST (GraphicEq, UpdateAndProcessEqualsUpdateThenProcess)
{
    struct Block
    {
        double rate;
        Gains gains;
    };

    const std::vector<Block> blocks { { 48000.0, { 3.0f, -2.0f, 1.5f, 2.0f, -4.0f } },
                                      { 48000.0, { 3.0f, -2.0f, 1.5f, 2.0f, -4.0f } },
                                      { 48000.0, { 12.0f, 0.0f, -12.0f, 6.0f, 1.0f } },
                                      { 44100.0, { 12.0f, 0.0f, -12.0f, 6.0f, 1.0f } },
                                      { 8000.0, { -3.0f, std::numeric_limits<float>::quiet_NaN(), 4.0f, 0.0f, 9.0f } } };

    for (const int channels : { 1, 2 })
    {
        for (const int blockSize : { 1, 5, 128, 333 })
        {
            SCOPED_TRACE (::testing::Message() << channels << " channels, blocks of " << blockSize);
            GraphicEq separate, together;

            for (auto* eq : { &separate, &together })
            {
                eq->resetState();
                eq->slots[0][2].active = false;
            }

            std::vector<std::vector<float>> input;

            for (int c = 0; c < channels; ++c)
                input.push_back (noise ((std::size_t) blockSize * blocks.size(), 0.8f, 20 + c));

            std::size_t next = 0;
            const auto separateOut = runInBlocks (input, blockSize, [&] (juce::AudioBuffer<float>& block)
            {
                const auto& settings = blocks[next++ % blocks.size()];
                separate.updateCoefficients (settings.rate, settings.gains);
                separate.process (block);
            });

            next = 0;
            const auto togetherOut = runInBlocks (input, blockSize, [&] (juce::AudioBuffer<float>& block)
            {
                const auto& settings = blocks[next++ % blocks.size()];
                together.updateAndProcess (block, settings.rate, settings.gains);
            });

            EXPECT_EQ (togetherOut, separateOut);

            for (int c = 0; c < GraphicEq::numChannels; ++c)
            {
                for (int b = 0; b < GraphicEq::numBands; ++b)
                {
                    const auto& x = together.slots[c][b];
                    const auto& y = separate.slots[c][b];
                    EXPECT_EQ (x.z1, y.z1) << c << " " << b;
                    EXPECT_EQ (x.z2, y.z2) << c << " " << b;
                    EXPECT_EQ (x.b0, y.b0) << c << " " << b;
                    EXPECT_EQ (x.a2, y.a2) << c << " " << b;
                    EXPECT_TRUE (x.active) << c << " " << b;
                }
            }
        }
    }
}
// The width and blend stages run inside the EQ's loop give what the stages and then the EQ give
// one after the other, to the bit (output, side state and filter state), for every engine and at
// block lengths around the EQ's pipeline.
TEST (GraphicEq, WidthAndBlendInsideTheLoopEqualTheStagesThenTheEq)
{
    using zvvell::effects::WidthAndBlendStep;
    const Gains gains { 4.0f, -3.0f, 2.0f, 5.0f, -6.0f };
    constexpr double sr = 48000.0;

    for (int engine = 0; engine < 5; ++engine)
    {
        for (const int blockSize : { 1, 4, 6, 128, 333 })
        {
            SCOPED_TRACE (::testing::Message() << "engine " << engine << ", blocks of " << blockSize);
            GraphicEq separate, together;
            std::array<float, 2> separateSide { 0.01f, -0.02f }, togetherSide = separateSide;

            for (auto* eq : { &separate, &together })
            {
                eq->resetState();
                eq->updateCoefficients (sr, gains);
            }

            const std::vector<std::vector<float>> input { noise ((std::size_t) blockSize * 3, 0.8f, 30), noise ((std::size_t) blockSize * 3, 0.5f, 31) };
            const std::vector<std::vector<float>> dry { noise ((std::size_t) blockSize * 3, 0.6f, 32), noise ((std::size_t) blockSize * 3, 0.6f, 33) };
            int start = 0;

            const auto run = [&] (GraphicEq& eq, juce::AudioBuffer<float>& block, bool fused, std::array<float, 2>& side)
            {
                const float* dryLeft = dry[0].data() + start;
                const float* dryRight = dry[1].data() + start;
                const int n = block.getNumSamples();

                if (fused)
                {
                    WidthAndBlendStep step (dryLeft, dryRight, engine, 0.7f, 0.4f, sr, side, 0.8f, 1.2f);
                    zvvell::effects::widenBlendAndEqualise (block.getWritePointer (0), block.getWritePointer (1), n, step, eq, sr, gains);
                }
                else
                {
                    zvvell::effects::applyStereoWidth (block.getWritePointer (0), block.getWritePointer (1), n, engine, 0.7f, 0.4f, sr, side);
                    zvvell::effects::applyBlend (block.getWritePointer (0), dryLeft, n, 0.8f, 1.2f);
                    zvvell::effects::applyBlend (block.getWritePointer (1), dryRight, n, 0.8f, 1.2f);
                    eq.updateCoefficients (sr, gains);
                    eq.process (block);
                }
            };

            start = 0;
            const auto separateOut = runInBlocks (input, blockSize, [&] (juce::AudioBuffer<float>& block)
            {
                run (separate, block, false, separateSide);
                start += block.getNumSamples();
            });

            start = 0;
            const auto togetherOut = runInBlocks (input, blockSize, [&] (juce::AudioBuffer<float>& block)
            {
                run (together, block, true, togetherSide);
                start += block.getNumSamples();
            });

            EXPECT_EQ (togetherOut, separateOut);
            EXPECT_EQ (togetherSide, separateSide);

            for (int c = 0; c < GraphicEq::numChannels; ++c)
            {
                for (int b = 0; b < GraphicEq::numBands; ++b)
                {
                    EXPECT_EQ (together.slots[c][b].z1, separate.slots[c][b].z1) << c << " " << b;
                    EXPECT_EQ (together.slots[c][b].z2, separate.slots[c][b].z2) << c << " " << b;
                }
            }
        }
    }
}
} // namespace
