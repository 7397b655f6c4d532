#include "engine/voices/VellVoice.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using zvvell::test::ProcessorHarness;
namespace params = zvvell::params;

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;

    return true;
}

// The processor's synthesiser plays a run of events taken out of a larger buffer, counted from
// the run's origin, exactly as JUCE's renderNextBlock plays a buffer holding just those events:
// the same sub-blocks (events closer than the shortest sub-block, on the first sample, on the
// last), the same notes, wheel and pedal.
TEST (VellSynthesiser, PlaysARunOfEventsExactlyAsJucePlaysABufferOfThem)
{
    constexpr int length = 1024;
    constexpr int origin = 3000;
    ProcessorHarness juceWay, runWay; // noise-free character, so the two repeat exactly
    juceWay.setRaw (params::character, 1.0f);
    runWay.setRaw (params::character, 1.0f);

    const int positions[] = { 0, 1, 30, 31, 62, 63, 95, 200, 201, 700, length - 33, length - 2, length - 1 };
    bool sounded = false;

    for (int block = 0; block < 8; ++block)
    {
        SCOPED_TRACE (block);
        juce::MidiBuffer own, wider;

        // Events of the wider buffer before and after the run, which the run must leave alone.
        wider.addEvent (juce::MidiMessage::noteOn (1, 90, 1.0f), origin - 1);
        wider.addEvent (juce::MidiMessage::allNotesOff (1), origin + length);

        for (std::size_t k = 0; k < std::size (positions); ++k)
        {
            const int note = 30 + (int) ((block * 5 + (int) k) % 24);
            juce::MidiMessage message;

            switch ((block + (int) k) % 5)
            {
                case 0: message = juce::MidiMessage::noteOn (1, note, 0.8f); break;
                case 1: message = juce::MidiMessage::noteOff (1, note - 5); break;
                case 2: message = juce::MidiMessage::pitchWheel (1, 2000 * (int) k); break;
                case 3: message = juce::MidiMessage::controllerEvent (1, 64, block % 2 == 0 ? 127 : 0); break;
                default: message = juce::MidiMessage::noteOn (2, note + 12, 0.5f); break;
            }

            own.addEvent (message, positions[k]);
            wider.addEvent (message, origin + positions[k]);
        }

        juce::AudioBuffer<float> a (2, length), b (2, length);
        a.clear();
        b.clear();
        juceWay.processor->synth.renderNextBlock (a, own, 0, length);
        runWay.processor->synth.renderNextBlock (
            b, { wider.findNextSamplePosition (origin), wider.findNextSamplePosition (origin + length), origin }, length);

        ASSERT_TRUE (sameSamples (a, b));
        sounded = sounded || a.getMagnitude (0, length) > 0.01f;
    }

    EXPECT_TRUE (sounded);
}
} // namespace
