#include "engine/voices/VellVoice.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using zvvell::test::LongBlockRun;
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

// Writes an event of no bytes, which MidiBuffer::addEvent never stores, straight into the buffer's
// layout (its time, its size and nothing else), after the events at the same position.
void insertEmptyEvent (juce::MidiBuffer& midi, int position)
{
    constexpr int header = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    const auto next = midi.findNextSamplePosition (position + 1);
    const int offset = next == midi.cend() ? midi.data.size() : (int) ((*next).data - midi.data.begin()) - header;
    juce::uint8 bytes[header] {};
    std::memcpy (bytes, &position, sizeof (juce::int32));
    midi.data.insertArray (offset, bytes, header);
}

std::vector<juce::uint8> systemExclusive (int numBytes)
{
    std::vector<juce::uint8> bytes ((std::size_t) numBytes);

    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (juce::uint8) (i % 0x7f);

    bytes.front() = 0xf0;
    bytes.back() = 0xf7;
    return bytes;
}

// The synthesiser plays channel messages only. What it has no use for (system exclusive of any
// length, other system messages, a stray end of exclusive, a channel message cut short, an event
// of no bytes) costs no allocation in any mode, in blocks that fit the scratch and in blocks
// played in slices, and a stream with it sounds sample for sample like the same stream without
// it, also where it falls within the shortest sub-block before a note.
TEST (VellSynthesiser, PassesOverSystemExclusiveAndBrokenEventsWithoutAllocatingOrChangingTheSound)
{
    constexpr int total = 32768;

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 40, 0.9f), 5);
    notes.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 700);
    notes.addEvent (juce::MidiMessage::noteOff (1, 40), 1500);
    notes.addEvent (juce::MidiMessage::pitchWheel (1, 11000), 2000);
    notes.addEvent (juce::MidiMessage::noteOn (1, 47, 0.8f), 2040);
    notes.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 2300);
    notes.addEvent (juce::MidiMessage::noteOn (1, 52, 0.7f), 9000);
    notes.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 9100);
    notes.addEvent (juce::MidiMessage::noteOff (1, 47), 16390);
    notes.addEvent (juce::MidiMessage::noteOn (1, 35, 0.6f), 20000);
    notes.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 24000);
    notes.addEvent (juce::MidiMessage::noteOff (1, 52), 24010);
    notes.addEvent (juce::MidiMessage::noteOn (1, 43, 0.8f), total - 8);

    // 20 samples before each of those events (an event counted there would end a sub-block and
    // bring the next one forward to it, closer than the shortest sub-block of 32), and on the
    // first and last samples of blocks and slices.
    std::vector<int> positions { 0, 3, 511, 512, 8191, 8192, 16383, 16384, total - 1 };

    for (const auto event : notes)
        if (event.samplePosition >= 20)
            positions.push_back (event.samplePosition - 20);

    using Bytes = std::vector<juce::uint8>;
    const struct
    {
        const char* what;
        std::vector<Bytes> events; // at every position
        bool emptyEvents; // and an event of no bytes at every position
    } cases[] = {
        { "system exclusive of 20, 20 and 300 bytes", { systemExclusive (20), systemExclusive (20), systemExclusive (300) }, false },
        // The longest event a MidiBuffer keeps in order among others (JUCE 7 sums a longer one's
        // size and header in 16 bits when it looks for where to insert).
        { "system exclusive of 65529 bytes", { systemExclusive (65529) }, false },
        { "system messages and channel messages cut short",
          { { 0x90, 40 }, { 0x80, 40 }, { 0x90 }, { 0xb0, 123 }, { 0xe0, 0 }, { 0xc0 }, { 0xf7 }, { 0xf0, 0x43, 0x12 },
            { 0xf8 }, { 0xfe }, { 0xff, 0x2f, 0x00 } },
          true },
    };

    for (const auto& c : cases)
    {
        juce::MidiBuffer withThem (notes);

        for (const int position : positions)
            for (const auto& bytes : c.events)
                ASSERT_TRUE (withThem.addEvent (bytes.data(), (int) bytes.size(), position));

        ASSERT_EQ (withThem.getNumEvents(), notes.getNumEvents() + (int) (positions.size() * c.events.size()));

        const auto addEmptyEvents = [&] (juce::MidiBuffer& blockMidi, int start, int length)
        {
            for (const int position : positions)
                if (c.emptyEvents && position >= start && position < start + length)
                    insertEmptyEvent (blockMidi, position - start);
        };

        for (int mode = 0; mode < 3; ++mode)
        {
            for (const int blockLength : { 512, 16384 })
            {
                SCOPED_TRACE (testing::Message() << c.what << ", mode " << mode << ", blocks of " << blockLength);
                const std::vector<int> blocks ((std::size_t) (total / blockLength), blockLength);
                const auto bass = zvvell::test::makePluck (41.2, 48000.0, 0.7f, total);
                juce::AudioBuffer<float> a (2, total), b (2, total);

                for (auto* buffer : { &a, &b })
                    for (int ch = 0; ch < 2; ++ch)
                        buffer->copyFrom (ch, 0, bass.data(), total);

                LongBlockRun clean (mode), dirty (mode);
                EXPECT_EQ (clean.play (a, notes, blocks), 0u);
                EXPECT_EQ (dirty.play (b, withThem, blocks, addEmptyEvents), 0u) << "no allocation";
                EXPECT_TRUE (sameSamples (a, b)) << "the same sound as without them";

                if (mode == 1)
                    EXPECT_GT (a.getMagnitude (0, total), 0.05f) << "the notes sound";
            }
        }
    }
}
} // namespace
