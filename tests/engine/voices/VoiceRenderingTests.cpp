#include "engine/dsp/TptLowPass.h"
#include "engine/voices/VellSynthesiser.h"
#include "engine/voices/VellVoice.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using zvvell::test::ProcessorHarness;
namespace params = zvvell::params;

std::uint32_t bitsOf (float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

// The inline low-pass against JUCE's state-variable filter in low-pass mode: the same coefficients
// and every output to the bit, through settings changed mid-run, loud and tiny input and steps.
TEST (TptLowPass, EqualsJuceStateVariableFilterToTheBit)
{
    struct Case
    {
        double rate;
        float cutoff;
        float resonance;
    };

    const Case cases[] = {
        { 48000.0, 1800.0f, 0.15f }, { 48000.0, 21600.0f, 0.8f }, { 44100.0, 0.001f, 0.5f },
        { 96000.0, 5000.0f, 0.7071f }, { 8000.0, 3599.0f, 0.8f }, { 192000.0, 120.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
        juce::dsp::StateVariableTPTFilter<float> reference;
        reference.prepare ({ c.rate, 64, 1 });
        reference.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        zvvell::effects::TptLowPass filter;

        juce::Random random (1234);

        for (int stretch = 0; stretch < 4; ++stretch)
        {
            // Each stretch moves the settings, as a voice's render does, keeping the state.
            const float cutoff = c.cutoff * (1.0f - 0.2f * (float) stretch);
            const float resonance = c.resonance + 0.05f * (float) stretch;
            reference.setCutoffFrequency (cutoff);
            reference.setResonance (resonance);
            filter.setCoefficients (cutoff, resonance, c.rate);

            for (int i = 0; i < 500; ++i)
            {
                const float scale = i < 100 ? 8.0f : (i < 200 ? 1.0e-6f : 1.0f);
                const float x = i % 97 == 0 ? 1.0f : scale * (2.0f * random.nextFloat() - 1.0f);
                const float expected = reference.processSample (0, x);
                ASSERT_EQ (bitsOf (filter.process (x)), bitsOf (expected))
                    << "rate " << c.rate << ", cutoff " << cutoff << ", resonance " << resonance << ", sample " << i;
            }
        }
    }
}

// Four filters stepped in lanes, each with settings of its own, equal the scalar step to the bit.
TEST (TptLowPass, LaneStepEqualsTheScalarStepInEveryLane)
{
    using zvvell::effects::FloatLanes;

    zvvell::effects::TptLowPass scalar[4], lanes[4];
    const float cutoffs[4] = { 40.0f, 900.0f, 7000.0f, 20000.0f };

    for (int l = 0; l < 4; ++l)
    {
        scalar[l].setCoefficients (cutoffs[l], 0.15f + 0.2f * (float) l, 48000.0);
        lanes[l] = scalar[l];
    }

    FloatLanes g { lanes[0].g, lanes[1].g, lanes[2].g, lanes[3].g };
    FloatLanes gPlusR2 { lanes[0].g + lanes[0].r2, lanes[1].g + lanes[1].r2, lanes[2].g + lanes[2].r2, lanes[3].g + lanes[3].r2 };
    FloatLanes h { lanes[0].h, lanes[1].h, lanes[2].h, lanes[3].h };
    FloatLanes s1 {}, s2 {};

    juce::Random random (99);

    for (int i = 0; i < 2000; ++i)
    {
        FloatLanes x;
        float expected[4];

        for (int l = 0; l < 4; ++l)
        {
            x[l] = 3.0f * (2.0f * random.nextFloat() - 1.0f);
            expected[l] = scalar[l].process (x[l]);
        }

        const FloatLanes y = zvvell::effects::tptLowPassLanes (x, g, gPlusR2, h, s1, s2);

        for (int l = 0; l < 4; ++l)
            ASSERT_EQ (bitsOf (y[l]), bitsOf (expected[l])) << "lane " << l << ", sample " << i;
    }
}

//==============================================================================
// Two synthesisers with the same voices on one parameter tree, started alike with the same noise
// seeds: the processor's kind renders its voices together (VellVoice::renderVoices), a plain JUCE
// synthesiser renders them one by one through renderNextBlock.
struct VoicePair
{
    VoicePair (juce::AudioProcessorValueTreeState& tree, int count, double rate) : VoicePair (tree, tree, count, rate) {}

    // Even voices read `evenTree`, odd ones `oddTree`.
    VoicePair (juce::AudioProcessorValueTreeState& evenTree, juce::AudioProcessorValueTreeState& oddTree, int count, double rate)
    {
        for (auto* synth : { (juce::Synthesiser*) &together, &plain })
        {
            synth->addSound (new VellSound());
            synth->setCurrentPlaybackSampleRate (rate);

            for (int i = 0; i < count; ++i)
            {
                auto* voice = new VellVoice (i % 2 == 0 ? evenTree : oddTree);
                voice->prepare (rate, { rate, 512, 1 });
                voice->setNoiseSeed (1000 + i);
                synth->addVoice (voice);
            }
        }
    }

    void start (int note, float velocity)
    {
        together.noteOn (1, note, velocity);
        plain.noteOn (1, note, velocity);
    }

    void stop (int note)
    {
        together.noteOff (1, note, 0.0f, true);
        plain.noteOff (1, note, 0.0f, true);
    }

    // Renders numSamples samples at `offset` into both buffers.
    void render (juce::AudioBuffer<float>& fast, juce::AudioBuffer<float>& reference, int offset, int numSamples)
    {
        juce::MidiBuffer none;
        together.renderNextBlock (fast, none, offset, numSamples);
        plain.renderNextBlock (reference, none, offset, numSamples);
    }

    VellSynthesiser together;
    juce::Synthesiser plain;
};

// Every voice's fastTanh lies within 2e-7 of tanh and the lanes' tanhRationalLanes within 4.2e-7,
// so the tanh alone moves a saturation output by at most 6.2e-7. The lanes' sines
// (sinBoundedLanes) lie within 1.16e-7 of sin, the plain loop's fastSin rounded to float within
// 6e-8, so a sine differs by at most 1.76e-7; the mix weighs its sines by at most 0.98 in all
// (0.7 x 0.32 + 0.7 x 0.47 + 0.42 for "AI MENTOR"), the drive is at most 9 and tanh's slope at
// most 1, which adds 1.55e-6. The damped low-pass (resonance at most 0.8) passes that on with a
// gain below 2, and the envelope and output gain are at most 1. So each voice may differ by
// 4.4e-6 a sample, the twelve voices' sum by 5.3e-5.
constexpr float boundPerVoice = 4.4e-6f;

struct RenderCase
{
    const char* name;
    float character;
    float grit;
    float chaos;
    float cutoff;
    int voices;
    int blockSize;
};

class VoicesTogether : public ::testing::TestWithParam<RenderCase>
{
};

TEST_P (VoicesTogether, MatchVoiceByVoiceRenderingWithinTheRoundingBoundAndEndOnTheSameSample)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    ProcessorHarness harness (rate, 512);
    harness.setRaw (params::character, c.character);
    harness.setRaw (params::grit, c.grit);
    harness.setRaw (params::chaos, c.chaos);
    harness.setRaw (params::cutoff, c.cutoff);

    VoicePair voices (harness.processor->parameters, c.voices, rate);

    for (int v = 0; v < c.voices; ++v)
        voices.start (24 + 5 * v, 0.35f + 0.05f * (float) v);

    // The notes are released one a block from block 8, then 0.4 s more: the release is 0.18 s, so
    // every note ends within the run.
    const int totalBlocks = 8 + c.voices + (int) (0.4 * rate) / c.blockSize;
    juce::AudioBuffer<float> fast (2, c.blockSize + 3), reference (2, c.blockSize + 3);
    bool sounded = false;

    for (int block = 0; block < totalBlocks; ++block)
    {
        // Release the notes one after another, so that envelopes end at many different samples.
        if (block >= 8 && block - 8 < c.voices)
            voices.stop (24 + 5 * (block - 8));

        // The same starting content in both (the voices add to it); the stretch starts at sample 3.
        for (auto* b : { &fast, &reference })
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < b->getNumSamples(); ++i)
                    b->setSample (ch, i, 0.01f * (float) ((i + block) % 7));

        voices.render (fast, reference, 3, c.blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ (fast.getSample (ch, i), reference.getSample (ch, i)) << "outside the stretch";

            for (int i = 3; i < fast.getNumSamples(); ++i)
            {
                const float difference = std::abs (fast.getSample (ch, i) - reference.getSample (ch, i));
                sounded = sounded || std::abs (reference.getSample (ch, i)) > 0.1f;
                ASSERT_LE (difference, boundPerVoice * (float) c.voices) << "block " << block << ", sample " << i;
            }
        }

        for (int v = 0; v < c.voices; ++v)
            ASSERT_EQ (voices.together.getVoice (v)->isVoiceActive(), voices.plain.getVoice (v)->isVoiceActive())
                << "voice " << v << ", block " << block;
    }

    // Every note has ended, in both.
    for (int v = 0; v < c.voices; ++v)
        EXPECT_FALSE (voices.together.getVoice (v)->isVoiceActive()) << v;

    // The comparison was not between two silences.
    EXPECT_TRUE (sounded);
}

INSTANTIATE_TEST_SUITE_P (
    Characters, VoicesTogether,
    ::testing::Values (RenderCase { "TequilaTwelveVoices", 0.0f, 0.55f, 0.55f, 1800.0f, 12, 512 },
                       RenderCase { "AiMentorOddBlock", 1.0f, 1.0f, 0.0f, 8000.0f, 12, 61 },
                       RenderCase { "JokerFullGrit", 2.0f, 1.0f, 1.0f, 400.0f, 12, 128 },
                       RenderCase { "FutureBright", 3.0f, 0.2f, 0.9f, 8000.0f, 7, 100 },
                       RenderCase { "ThirteenVoicesTwoPasses", 0.0f, 0.7f, 0.3f, 2500.0f, 13, 37 },
                       RenderCase { "OneVoiceTinyBlocks", 1.0f, 0.5f, 0.5f, 120.0f, 1, 5 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Voices that read different characters (two parameter trees, taken voice by voice in turn) share
// the lanes of a register: each mixes its own character, as it does rendered alone.
TEST (VoicesTogether, VoicesOfDifferentCharactersEachMixTheirOwn)
{
    constexpr double rate = 48000.0;
    constexpr int count = 7;
    const float characterPairs[][2] = { { 0.0f, 2.0f }, { 1.0f, 3.0f }, { 3.0f, 0.0f }, { 2.0f, 1.0f } };

    for (const auto& characters : characterPairs)
    {
        ProcessorHarness even (rate, 512), odd (rate, 512);

        for (auto* harness : { &even, &odd })
        {
            harness->setRaw (params::grit, 0.8f);
            harness->setRaw (params::chaos, 0.6f);
            harness->setRaw (params::cutoff, 3000.0f);
        }

        even.setRaw (params::character, characters[0]);
        odd.setRaw (params::character, characters[1]);
        VoicePair voices (even.processor->parameters, odd.processor->parameters, count, rate);

        for (int v = 0; v < count; ++v)
            voices.start (26 + 4 * v, 0.4f + 0.05f * (float) v);

        juce::AudioBuffer<float> fast (2, 100), reference (2, 100);
        bool sounded = false;

        // Six blocks held, then released and on until every note has ended (the release is 0.18 s).
        for (int block = 0; block < 6 + (int) (0.3 * rate) / 100; ++block)
        {
            if (block == 6)
                for (int v = 0; v < count; ++v)
                    voices.stop (26 + 4 * v);

            fast.clear();
            reference.clear();
            voices.render (fast, reference, 0, 100);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < 100; ++i)
                {
                    sounded = sounded || std::abs (reference.getSample (ch, i)) > 0.1f;
                    ASSERT_NEAR (fast.getSample (ch, i), reference.getSample (ch, i), boundPerVoice * (float) count)
                        << "characters " << characters[0] << " and " << characters[1] << ", block " << block << ", sample " << i;
                }
            }
        }

        for (int v = 0; v < count; ++v)
            EXPECT_FALSE (voices.together.getVoice (v)->isVoiceActive()) << v;

        EXPECT_TRUE (sounded);
    }
}

// The processor's synthesiser renders its voices together, and what it adds matches the voices
// rendered one by one on a plain JUCE synthesiser with the same MIDI.
TEST (VoicesTogether, TheProcessorsSynthesiserMatchesAPlainOne)
{
    constexpr double rate = 44100.0;
    ProcessorHarness harness (rate, 256);
    harness.setRaw (params::character, 1.0f);
    auto& fastSynth = harness.processor->synth;

    juce::Synthesiser plainSynth;
    plainSynth.addSound (new VellSound());

    for (int i = 0; i < fastSynth.getNumVoices(); ++i)
        plainSynth.addVoice (new VellVoice (harness.processor->parameters));

    plainSynth.setCurrentPlaybackSampleRate (rate);

    for (int i = 0; i < fastSynth.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<VellVoice*> (plainSynth.getVoice (i));
        ASSERT_NE (voice, nullptr);
        voice->prepare (rate, { rate, 256, 1 });
    }

    juce::AudioBuffer<float> fast (2, 256), plain (2, 256);
    juce::MidiBuffer midi;

    // As many notes as voices (stealing is not what is compared here), struck across the block.
    for (int note = 0; note < ZVVellAudioProcessor::numVoices; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + 2 * note, 0.7f), 5 * note);

    bool sounded = false;

    for (int block = 0; block < 80; ++block)
    {
        if (block == 20)
            for (int note = 0; note < ZVVellAudioProcessor::numVoices; note += 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 30 + 2 * note), 17 * note);

        fast.clear();
        plain.clear();
        fastSynth.renderNextBlock (fast, midi, 0, 256);
        plainSynth.renderNextBlock (plain, midi, 0, 256);
        midi.clear();

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 256; ++i)
            {
                ASSERT_NEAR (fast.getSample (ch, i), plain.getSample (ch, i), boundPerVoice * 12.0f) << "block " << block << ", sample " << i;
                sounded = sounded || std::abs (plain.getSample (ch, i)) > 0.01f;
            }
        }
    }

    EXPECT_TRUE (sounded);
}
} // namespace

namespace
{
// A held voice's filter follows the "cutoff" parameter from one rendered stretch to the next: dark
// when it drops, bright again when it comes back (the voice works its coefficients out again only
// when their settings move).
TEST (VoicesTogether, FollowTheCutoffFromStretchToStretch)
{
    constexpr double rate = 48000.0;
    ProcessorHarness harness (rate, 512);
    harness.setRaw (params::character, 0.0f);
    harness.setRaw (params::chaos, 0.3f);
    VoicePair voices (harness.processor->parameters, 1, rate);
    voices.start (76, 0.8f);

    juce::AudioBuffer<float> fast (2, 512), reference (2, 512);

    // The level of the last of six blocks at this cutoff, fast path and plain loop alike.
    const auto levelAt = [&] (float cutoff)
    {
        harness.setRaw (params::cutoff, cutoff);

        for (int block = 0; block < 6; ++block)
        {
            fast.clear();
            reference.clear();
            voices.render (fast, reference, 0, 512);
        }

        EXPECT_NEAR (fast.getRMSLevel (0, 0, 512), reference.getRMSLevel (0, 0, 512), 1.0e-4f) << cutoff;
        return fast.getRMSLevel (0, 0, 512);
    };

    const float bright = levelAt (8000.0f);
    const float dark = levelAt (120.0f);
    const float brightAgain = levelAt (8000.0f);

    EXPECT_GT (bright, 0.05f);
    EXPECT_LT (dark, 0.3f * bright);
    EXPECT_NEAR (brightAgain, bright, 0.2f * bright);
}
} // namespace
