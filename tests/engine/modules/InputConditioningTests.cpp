// The conditioning of "LIVE" and "HYBRID", measured through processBlock on a transparent chain
// (blend 0, output 0 dB, input 0 dB), and directly where a state must be forced.

#include "engine/modules/InputConditioning.h"
#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"
#include "support/ModuleSignals.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using zvvell::test::ProcessorHarness;
namespace params = zvvell::params;

// A processor whose chain passes the conditioned bass through unchanged.
struct TransparentChain : ProcessorHarness
{
    explicit TransparentChain (double rate = 48000.0, int maxBlock = 512) : ProcessorHarness (rate, maxBlock)
    {
        setRaw (params::blend, 0.0f);
        setRaw (params::output, 0.0f);
        setRaw (params::input, 0.0f);
        setRaw (params::mode, 0.0f);
    }

    void setConditioning (float grit, float power, float attackKeep, float gateDb)
    {
        setRaw (params::grit, grit);
        setRaw (params::power, power);
        setRaw (params::attackkeep, attackKeep);
        setRaw (params::gate, gateDb);
    }

    // Processes a mono signal given on both input channels; returns the left output.
    std::vector<float> run (const std::vector<float>& input)
    {
        juce::AudioBuffer<float> buffer (2, (int) input.size());

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data(), (int) input.size());

        EXPECT_EQ (process (buffer), 0u);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "sample " << i;

        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
    }
};

TEST (InputConditioning, FirstSampleFromRestFollowsTheShaperAndGate)
{
    // From rest the DC blocker passes the first sample unchanged and the envelope equals it, so
    // the first output is the shaper's answer to it. Values worked out by hand.
    const struct
    {
        const char* what;
        float grit, power, attackKeep, gateDb, input, expected;
    } cases[] = {
        { "plain tanh below the knee", 0.0f, 0.0f, 0.0f, -80.0f, 0.1f, 0.0817277556f },
        { "above the knee, slope 0.32", 0.0f, 0.0f, 0.0f, -80.0f, 0.5f, 0.2439315421f },
        { "knee is symmetric", 0.0f, 0.0f, 0.0f, -80.0f, -0.5f, -0.2439315421f },
        { "full grit, power and attack keep", 1.0f, 1.0f, 1.0f, -80.0f, 0.3f, 0.5897247165f },
        { "default settings", 0.55f, 0.55f, 0.8f, -80.0f, 0.2f, 0.3540764653f },
        { "closed gate keeps 12 %", 0.55f, 0.55f, 0.8f, -40.0f, 0.005f, 0.0015615157f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TransparentChain chain;
        chain.setConditioning (c.grit, c.power, c.attackKeep, c.gateDb);

        std::vector<float> input (64, 0.0f);
        input[0] = c.input;
        const auto out = chain.run (input);
        EXPECT_NEAR (out[0], c.expected, 2e-7f);
    }
}

TEST (InputConditioning, GateOpensOnlyStrictlyAboveTheThreshold)
{
    const float threshold = std::pow (10.0f, -40.0f / 20.0f);

    const auto firstOutput = [] (float x)
    {
        TransparentChain chain;
        chain.setConditioning (0.0f, 0.0f, 1.0f, -40.0f);
        std::vector<float> input (32, 0.0f);
        input[0] = x;
        return chain.run (input)[0];
    };

    // With attack keep 1 the output is (y + 0.55 tanh y) x 0.82: at this level nearly linear, so
    // the closed gate's 0.12 shows directly in the ratio.
    const float atThreshold = firstOutput (threshold);
    const float justAbove = firstOutput (std::nextafter (threshold, 1.0f));

    EXPECT_NEAR (atThreshold / justAbove, 0.12f, 1e-5f);
    EXPECT_GT (atThreshold, 0.0f) << "a closed gate attenuates, it does not mute";
}

TEST (InputConditioning, DcIsBlockedAtTheBlockersRate)
{
    // A DC step: y[n] = c x 0.992^n while the gate stays open, and in the linear region the
    // output follows y.
    TransparentChain chain;
    chain.setConditioning (0.0f, 0.0f, 0.0f, -80.0f);

    const std::vector<float> step (512, 0.001f);
    const auto out = chain.run (step);

    for (int n : { 1, 50, 200, 400 })
        EXPECT_NEAR (out[(std::size_t) n] / out[(std::size_t) n - 1], 0.992f, 2e-6f) << n;

    // Seconds later nothing of the DC is left.
    std::vector<float> tail;

    for (int block = 0; block < 20; ++block)
        tail = chain.run (step);

    EXPECT_LT (std::abs (tail.back()), 1e-9f);
}

TEST (InputConditioning, OnlyTheLeftInputIsConditionedIntoBothOutputs)
{
    TransparentChain chain;
    juce::AudioBuffer<float> buffer (2, 512);
    zvvell::test::fillSine (buffer, 110.0, 48000.0, 0.5f);
    buffer.clear (0, 0, 512);

    EXPECT_EQ (chain.process (buffer), 0u);

    EXPECT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 512), 0.0f);

    // The analysis still sees the right channel's peak: a silent left level, the range capped.
    EXPECT_EQ (chain.processor->inputLevelDb.load(), -90.0f);
    EXPECT_EQ (chain.processor->dynamicRangeDb.load(), 30.0f);
}

TEST (InputConditioning, StateCarriesOnThroughPrepareToPlay)
{
    // Two identical runs, one with a prepareToPlay between its blocks: the conditioning state is
    // not reset, so the second blocks match.
    TransparentChain plain, reprepared;
    const std::vector<float> step (512, 0.2f);

    plain.run (step);
    reprepared.run (step);
    reprepared.prepare (48000.0, 512);

    const std::vector<float> silence (512, 0.0f);
    const auto a = plain.run (silence);
    const auto b = reprepared.run (silence);

    EXPECT_NE (a[0], 0.0f);
    EXPECT_EQ (a, b);
}

TEST (InputConditioning, ANonFiniteInputSampleIsProcessedAsSilence)
{
    // The block with the bad sample equals the block with a 0 in its place, and so does every
    // later block: nothing non-finite is left behind anywhere.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        TransparentChain hit, clean;
        auto signal = zvvell::test::makeSine (82.4, 48000.0, 0.4f, 512);
        auto withBad = signal;
        withBad[100] = bad;
        signal[100] = 0.0f;

        EXPECT_EQ (hit.run (withBad), clean.run (signal));

        for (int block = 1; block < 6; ++block)
        {
            const auto next = zvvell::test::makeSine (82.4, 48000.0, 0.4f, 512, block * 512LL);
            EXPECT_EQ (hit.run (next), clean.run (next)) << "block " << block;
        }

        const auto& p = *hit.processor;
        EXPECT_TRUE (std::isfinite (p.inputLevelDb.load()));
        EXPECT_TRUE (std::isfinite (p.dynamicRangeDb.load()));
        EXPECT_TRUE (std::isfinite (p.noiseFloorDb.load()));
        EXPECT_TRUE (std::isfinite (p.detectedPitchHz.load()));
        EXPECT_TRUE (std::isfinite (p.pitchConfidence.load()));
    }
}

TEST (InputConditioning, AStateDrivenNonFiniteRecoversByTheNextBlock)
{
    // Finite samples too large for the DC blocker's arithmetic overflow its state to infinity:
    // the block ends with the state reset, and the next block runs as from rest.
    zvvell::effects::ConditioningState state;
    const auto settings = zvvell::effects::ConditioningSettings::fromParameters (-62.0f, 0.55f, 0.55f, 0.8f);
    const float huge = std::numeric_limits<float>::max();
    std::vector<float> wild { huge, -huge, huge, -huge };
    std::vector<float> out (wild.size());

    zvvell::effects::conditionBlock (wild.data(), out.data(), nullptr, (int) wild.size(), settings, state);
    EXPECT_EQ (state.dcPrevInput, 0.0f);
    EXPECT_EQ (state.dcPrevOutput, 0.0f);
    EXPECT_EQ (state.gateEnvelope, 0.0f);

    const auto tone = zvvell::test::makeSine (55.0, 48000.0, 0.3f, 256);
    std::vector<float> afterWild (tone.size()), fromRest (tone.size());
    zvvell::effects::ConditioningState rest;
    zvvell::effects::conditionBlock (tone.data(), afterWild.data(), nullptr, (int) tone.size(), settings, state);
    zvvell::effects::conditionBlock (tone.data(), fromRest.data(), nullptr, (int) tone.size(), settings, rest);
    EXPECT_EQ (afterWild, fromRest);
}

float laneTanh (float x)
{
    return zvvell::effects::tanhLanes (zvvell::effects::splatLanes (x))[0];
}

// The conditioning sample by sample with fastTanh (or the given tanh): the form the block version
// must follow.
void plainConditionBlock (const float* input, float* out, int numSamples, const zvvell::effects::ConditioningSettings& settings,
                          zvvell::effects::ConditioningState& state, float (*tanhOf) (float) = zvvell::effects::fastTanh)
{
    const float drive = 1.0f + 3.5f * settings.grit;
    const float shapedWeight = 1.0f - 0.45f * settings.attackKeep;
    const float makeUp = 0.82f + 0.28f * settings.power;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = input[i];
        float y = 0.992f * state.dcPrevOutput + x - state.dcPrevInput;
        state.dcPrevOutput = y;
        state.dcPrevInput = x;
        state.gateEnvelope = std::max (0.9985f * state.gateEnvelope, std::abs (y));

        if (! (state.gateEnvelope > settings.gateThreshold))
            y *= 0.12f;

        float s = tanhOf (drive * y);

        if (std::abs (s) > 0.22f)
            s = std::copysign (0.22f + (std::abs (s) - 0.22f) * 0.32f, s);

        out[i] = (settings.attackKeep * y + shapedWeight * s) * makeUp;
    }
}

TEST (InputConditioning, BlockFormFollowsThePlainFormWithinTheTanhBound)
{
    // The shaper's tanh runs four samples at a time (tanhLanes) where the plain form calls fastTanh
    // per sample: both lie within 2e-7 of tanh, the knee's bend has a slope of at most 1 and the
    // shaped part is weighted by at most 1 x 1.1, so an output may differ by 4.4e-7. The state (DC
    // blocker and gate) does not depend on the shaper and stays equal to the bit. Swept over the
    // settings, with a sweep of levels through the gate and the knee, in blocks of odd lengths.
    constexpr float bound = 4.4e-7f;
    float loudest = 0.0f;

    for (float grit : { 0.0f, 0.55f, 1.0f })
    {
        for (float keep : { 0.0f, 0.8f, 1.0f })
        {
            for (float gateDb : { -80.0f, -45.0f, -30.0f })
            {
                const auto settings = zvvell::effects::ConditioningSettings::fromParameters (gateDb, grit, 1.0f, keep);
                zvvell::effects::ConditioningState fastState, plainState;
                int position = 0;

                for (int length : { 1, 3, 64, 65, 127, 512, 7, 1, 3, 64, 65, 127, 512, 7, 333, 1000 })
                {
                    std::vector<float> in ((size_t) length), fast ((size_t) length), plain ((size_t) length);

                    for (int i = 0; i < length; ++i, ++position)
                    {
                        // A rising and falling sweep, from -100 dB to +6 dB, of a 70 Hz tone.
                        const float level = std::pow (10.0f, (-100.0f + 106.0f * std::abs (std::sin (0.003f * (float) position))) / 20.0f);
                        in[(size_t) i] = level * std::sin (0.00916f * (float) position);
                    }

                    zvvell::effects::conditionBlock (in.data(), fast.data(), nullptr, length, settings, fastState);
                    plainConditionBlock (in.data(), plain.data(), length, settings, plainState);

                    for (int i = 0; i < length; ++i)
                    {
                        const float difference = std::abs (fast[(size_t) i] - plain[(size_t) i]);
                        loudest = std::max (loudest, std::abs (plain[(size_t) i]));
                        ASSERT_LE (difference, bound) << "grit " << grit << ", keep " << keep << ", gate " << gateDb << ", sample " << i;
                    }

                    ASSERT_EQ (fastState.dcPrevInput, plainState.dcPrevInput);
                    ASSERT_EQ (fastState.dcPrevOutput, plainState.dcPrevOutput);
                    ASSERT_EQ (fastState.gateEnvelope, plainState.gateEnvelope);
                }
            }
        }
    }

    // The sweep went well past the knee, where the shaper bends.
    EXPECT_GT (loudest, 0.5f);
}

// With the four-lane tanh taken one value at a time (a lane's result does not depend on its
// neighbours) the plain form is the block form's exact arithmetic: every output and the state
// must match to the bit, for blocks that end inside a group of four, for one sample, for
// longer blocks, and through a NaN (after which both forms start again from rest).
TEST (InputConditioning, BlockFormMatchesThePlainFormWithTheLaneTanhBitForBit)
{
    for (float grit : { 0.0f, 0.55f, 1.0f })
    {
        for (float keep : { 0.0f, 0.8f })
        {
            for (float gateDb : { -100.0f, -45.0f })
            {
                const auto settings = zvvell::effects::ConditioningSettings::fromParameters (gateDb, grit, 0.6f, keep);
                zvvell::effects::ConditioningState blockState, plainState;
                int position = 0;

                for (int length : { 1, 2, 3, 4, 5, 63, 64, 65, 130, 512, 7, 333 })
                {
                    std::vector<float> in ((size_t) length), block ((size_t) length), plain ((size_t) length);

                    for (int i = 0; i < length; ++i, ++position)
                    {
                        const float level = std::pow (10.0f, (-100.0f + 106.0f * std::abs (std::sin (0.003f * (float) position))) / 20.0f);
                        in[(size_t) i] = level * std::sin (0.00916f * (float) position) + (position % 97 == 0 ? 0.25f : 0.0f);
                    }

                    if (length == 130)
                        in[17] = std::numeric_limits<float>::quiet_NaN();

                    zvvell::effects::conditionBlock (in.data(), block.data(), nullptr, length, settings, blockState);
                    plainConditionBlock (in.data(), plain.data(), length, settings, plainState, laneTanh);

                    if (! (std::isfinite (plainState.dcPrevInput) && std::isfinite (plainState.dcPrevOutput) && std::isfinite (plainState.gateEnvelope)))
                        plainState = {};

                    const long differs = zvvell::test::firstDifferentBits (block, plain);
                    ASSERT_EQ (differs, -1) << "grit " << grit << ", keep " << keep << ", gate " << gateDb << ", length " << length << ": "
                                            << block[(size_t) std::max (differs, 0L)] << " against " << plain[(size_t) std::max (differs, 0L)];

                    ASSERT_EQ (blockState.dcPrevInput, plainState.dcPrevInput);
                    ASSERT_EQ (blockState.dcPrevOutput, plainState.dcPrevOutput);
                    ASSERT_EQ (blockState.gateEnvelope, plainState.gateEnvelope);
                }
            }
        }
    }
}

TEST (InputConditioning, BothOutputsGetTheSameValuesAndMayAliasTheInput)
{
    const auto settings = zvvell::effects::ConditioningSettings::fromParameters (-62.0f, 0.55f, 0.55f, 0.8f);
    const auto tone = zvvell::test::makeSine (55.0, 48000.0, 0.6f, 203);

    zvvell::effects::ConditioningState separateState, aliasedState;
    std::vector<float> left (tone.size()), right (tone.size(), 9.0f);
    zvvell::effects::conditionBlock (tone.data(), left.data(), right.data(), (int) tone.size(), settings, separateState);

    auto inPlace = tone;
    zvvell::effects::conditionBlock (inPlace.data(), inPlace.data(), nullptr, (int) tone.size(), settings, aliasedState);

    EXPECT_EQ (left, right);
    EXPECT_EQ (inPlace, left);
}
} // namespace
