#include "support/ProcessorHarness.h"
#include "support/Signals.h"
#include "engine/modules/InputConditioning.h"
#include "engine/voices/VellVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Input no instrument can give (a broken host, or a broken plug-in before this one): huge finite
// samples and non-finite ones. What comes out stays finite and recovers at once; a legal input at
// every legal extreme is not held down.
namespace
{
using zvvell::test::ProcessorHarness;
namespace params = zvvell::params;

constexpr int blockSize = 512;

enum class Hostile
{
    constant3e38,
    bassTimes1e6,
    bassTimes3e38,
    bassWithOneNaN,
    bassWithInfinity,
};

// A block of the bass line, or of a hostile signal, at block index `block`.
juce::AudioBuffer<float> bassBlock (const std::vector<float>& bass, int block)
{
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, bass.data() + (size_t) (block * blockSize) % (bass.size() - blockSize), blockSize);

    return buffer;
}

juce::AudioBuffer<float> hostileBlock (const std::vector<float>& bass, int block, Hostile kind)
{
    auto buffer = bassBlock (bass, block);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);

        for (int i = 0; i < blockSize; ++i)
        {
            switch (kind)
            {
                case Hostile::constant3e38: x[i] = 3.0e38f; break;
                case Hostile::bassTimes1e6: x[i] *= 1.0e6f; break;
                case Hostile::bassTimes3e38: x[i] *= 3.0e38f; break;
                case Hostile::bassWithOneNaN: if (i == 200) x[i] = std::numeric_limits<float>::quiet_NaN(); break;
                case Hostile::bassWithInfinity: if (i == 7) x[i] = -std::numeric_limits<float>::infinity(); break;
            }
        }
    }

    return buffer;
}

// One block of huge finite samples in the middle of a bass line, in every mode at three rates:
// every output sample is finite, and the output, then and afterwards, is exactly what a block of
// silence in its place gives: nothing of it rings on in the chain's filters, delays and analysis.
// (A non-finite sample alone is silenced alone: InputConditioningTests.)
TEST (HostileInput, ABlockNoInstrumentCanGiveSoundsAsSilenceAndLeavesNothingBehind)
{
    const Hostile kinds[] = { Hostile::constant3e38, Hostile::bassTimes1e6, Hostile::bassTimes3e38 };

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto bass = zvvell::test::makePluck (41.2, rate, 0.8f, (int) rate);

        for (int mode = 0; mode < 3; ++mode)
        {
            for (auto kind : kinds)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, mode " << mode << ", hostile kind " << (int) kind);
                ProcessorHarness hostile (rate, blockSize), silent (rate, blockSize);
                bool sounded = false;
                std::size_t allocations = 0;

                for (auto* h : { &hostile, &silent })
                {
                    h->setRaw (params::mode, (float) mode);
                    h->setRaw (params::character, 1.0f); // voices without noise, so the two repeat exactly
                    h->setRaw (params::space, 1.0f);
                    h->setRaw (params::spaceMix, 1.0f);
                }

                for (int block = 0; block < 40; ++block)
                {
                    auto a = block == 12 ? hostileBlock (bass, block, kind) : bassBlock (bass, block);
                    auto b = bassBlock (bass, block);

                    if (block == 12)
                        b.clear();

                    juce::MidiBuffer midiA, midiB;

                    if (block == 0)
                    {
                        midiA.addEvent (juce::MidiMessage::noteOn (1, 33, 0.8f), 0);
                        midiB = midiA;
                    }

                    allocations += hostile.process (a, midiA);
                    silent.process (b, midiB);

                    ASSERT_TRUE (zvvell::test::allFinite (a)) << "block " << block;
                    ASSERT_TRUE (zvvell::test::sameSamples (a, b)) << "block " << block;
                    sounded = sounded || a.getMagnitude (0, blockSize) > 0.01f;
                }

                EXPECT_TRUE (sounded);
                EXPECT_EQ (allocations, 0u);
            }
        }
    }
}

// Hostile blocks of every kind one after another, between blocks of the bass line: never a
// sample that is not finite, and each bass block after them sounds.
TEST (HostileInput, RunsOfHostileBlocksStayFinite)
{
    const auto bass = zvvell::test::makePluck (55.0, 48000.0, 0.8f, 48000);

    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (mode);
        ProcessorHarness h (48000.0, blockSize);
        h.setRaw (params::mode, (float) mode);

        for (int block = 0; block < 30; ++block)
        {
            auto buffer = block % 3 == 2 ? bassBlock (bass, block) : hostileBlock (bass, block, (Hostile) (block % 5));
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 40, 0.8f), 0);
            h.process (buffer, midi);
            ASSERT_TRUE (zvvell::test::allFinite (buffer)) << "block " << block;

            if (block % 3 == 2)
            {
                EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.01f) << "block " << block;
            }
        }
    }
}

// The limit lies far above any playing: a bass that peaks at +12 dBFS, raised by the Input gain's
// +18 dB, passes it.
TEST (HostileInput, TheLimitLiesFarAboveAHotBassAtFullInputGain)
{
    const float hottest = std::pow (10.0f, (12.0f + 18.0f) / 20.0f);
    EXPECT_GT (zvvell::effects::inputSampleLimit, 10.0f * hottest);

    const float samples[] = { 0.0f, -hottest, zvvell::effects::inputSampleLimit, -zvvell::effects::inputSampleLimit, 0.5f };
    EXPECT_TRUE (zvvell::effects::inputSamplesUsable (samples, 5));

    // Each position of a block whose length is not a multiple of four.
    for (int at = 0; at < 7; ++at)
    {
        for (const float bad : { 1.001f * zvvell::effects::inputSampleLimit, -3.0e38f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity() })
        {
            float block[7] = { 0.1f, -0.2f, 0.3f, 0.0f, 0.5f, -0.6f, 0.7f };
            block[at] = bad;
            EXPECT_FALSE (zvvell::effects::inputSamplesUsable (block, 7)) << at << " " << bad;
        }
    }
}

// Every control at its loudest legal setting, on a bass that peaks at 0 dBFS: the output goes
// far above 0 dBFS by design (about +37 dBFS here), and nothing holds it down.
TEST (HostileInput, EveryControlAtItsLoudestStillReachesFarAboveFullScale)
{
    const auto bass = zvvell::test::makePluck (41.2, 48000.0, 1.0f, 48000);

    for (int mode : { 0, 2 })
    {
        SCOPED_TRACE (mode);
        ProcessorHarness h;

        for (const auto& row : zvvell::params::table)
            h.processor->setParameterFromRawValue (row.id, row.end);

        h.setRaw (params::gate, -80.0f);
        h.setRaw (params::mode, (float) mode);
        float peak = 0.0f;

        for (int block = 0; block < 90; ++block)
        {
            auto buffer = bassBlock (bass, block);
            h.process (buffer);
            ASSERT_TRUE (zvvell::test::allFinite (buffer));
            peak = std::max (peak, buffer.getMagnitude (0, blockSize));
        }

        EXPECT_GT (juce::Decibels::gainToDecibels (peak), 34.0f);
    }
}
} // namespace
