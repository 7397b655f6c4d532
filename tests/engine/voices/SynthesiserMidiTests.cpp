#include "engine/voices/VellVoice.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using zvvell::test::ProcessorHarness;
using zvvell::test::sameSamples;
namespace params = zvvell::params;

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

// A note held in "HYBRID" or "SYNTH" never sounds again after the mode has been "LIVE", whatever
// MIDI came while "LIVE" was on (which it ignores): its note-off, an all-notes-off, the release of
// the sustain pedal that held it, or nothing at all (entering "LIVE" forgets the held keys). The
// mode changes through the parameter or through snapshot recalls (factory slot 0 is "LIVE", slot 1
// "HYBRID").
TEST (VellSynthesiser, NoNoteSoundsOnAfterTheModeHasBeenLive)
{
    enum class Change { parameter, snapshot };

    const struct
    {
        const char* what;
        int mode; // the mode the note plays in and the mode comes back to
        Change change;
        bool pedalHeld; // sustain pedal down before the note, note-off sent before "LIVE"
        std::vector<juce::MidiMessage> whileLive;
    } cases[] = {
        { "note-off in LIVE, back to HYBRID", 2, Change::parameter, false, { juce::MidiMessage::noteOff (1, 40) } },
        { "note-off in LIVE, back to SYNTH", 1, Change::parameter, false, { juce::MidiMessage::noteOff (1, 40) } },
        { "all-notes-off in LIVE", 2, Change::parameter, false, { juce::MidiMessage::allNotesOff (1) } },
        { "pedal released in LIVE", 1, Change::parameter, true, { juce::MidiMessage::controllerEvent (1, 64, 0) } },
        { "key still held", 2, Change::parameter, false, {} },
        { "note-off in LIVE, by snapshot recalls", 2, Change::snapshot, false, { juce::MidiMessage::noteOff (1, 40) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.setRaw (params::character, 1.0f);

        const auto setMode = [&] (int mode)
        {
            if (c.change == Change::snapshot)
                h.processor->recallCognitiveSnapshot (mode == 0 ? 0 : 1);
            else
                h.setRaw (params::mode, (float) mode);
        };

        // Plays `blocks` blocks of silent input with `messages` at the start of the first one;
        // returns the output's peak.
        std::size_t allocations = 0;
        const auto play = [&] (int blocks, const std::vector<juce::MidiMessage>& messages)
        {
            float peak = 0.0f;

            for (int block = 0; block < blocks; ++block)
            {
                juce::AudioBuffer<float> buffer (2, 512);
                buffer.clear();
                juce::MidiBuffer midi;

                if (block == 0)
                    for (const auto& m : messages)
                        midi.addEvent (m, 0);

                allocations += h.process (buffer, midi);
                peak = std::max (peak, buffer.getMagnitude (0, 512));
            }

            return peak;
        };

        setMode (c.mode);
        std::vector<juce::MidiMessage> start { juce::MidiMessage::noteOn (1, 40, 0.9f) };

        if (c.pedalHeld)
            start = { juce::MidiMessage::controllerEvent (1, 64, 127), juce::MidiMessage::noteOn (1, 40, 0.9f) };

        const float playing = play (20, start);
        ASSERT_GT (playing, 0.05f);

        if (c.pedalHeld)
        {
            ASSERT_GT (play (20, { juce::MidiMessage::noteOff (1, 40) }), 0.05f) << "the pedal holds the note";
        }

        setMode (0);
        play (10, c.whileLive);
        setMode (c.mode);

        play (188, {}); // 2 s for every tail of the chain to fade
        EXPECT_LT (play (94, {}), playing * 1.0e-3f) << "the note stays silent";

        // The synthesiser plays on as before.
        EXPECT_GT (play (20, { juce::MidiMessage::noteOn (1, 45, 0.9f) }), 0.05f);
        EXPECT_EQ (allocations, 0u);
    }
}
} // namespace
