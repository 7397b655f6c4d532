#include "engine/voices/VellVoice.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using zvvell::test::ProcessorHarness;
namespace params = zvvell::params;

constexpr double rate = 48000.0;

// Voices playing the given note (after the synthesiser has handled its MIDI).
std::vector<VellVoice*> voicesPlaying (juce::Synthesiser& synth, int note)
{
    std::vector<VellVoice*> found;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<VellVoice*> (synth.getVoice (i)))
            if (voice->isVoiceActive() && voice->getCurrentlyPlayingNote() == note)
                found.push_back (voice);

    return found;
}

int activeVoices (juce::Synthesiser& synth)
{
    int count = 0;

    for (int i = 0; i < synth.getNumVoices(); ++i)
        count += synth.getVoice (i)->isVoiceActive() ? 1 : 0;

    return count;
}

// A buffer of silence (JUCE leaves a new buffer's memory as it found it).
juce::AudioBuffer<float> silence (int numSamples)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();
    return buffer;
}

// Renders `numSamples` samples of the synthesiser alone, with the given MIDI at sample 0.
void render (juce::Synthesiser& synth, juce::AudioBuffer<float>& buffer, std::vector<juce::MidiMessage> messages = {})
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);

    synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
}

// Magnitude of one frequency in channel 0 (Hann-windowed Goertzel), normalised by the length.
double magnitudeAt (const juce::AudioBuffer<float>& buffer, double frequency)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
    const double coefficient = 2.0 * std::cos (w);
    const int n = buffer.getNumSamples();
    double s1 = 0.0, s2 = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1));
        const double s0 = window * buffer.getSample (0, i) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    return std::sqrt (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / buffer.getNumSamples();
}

// A harness whose voices play the noise-free "AI MENTOR" character, so runs repeat exactly.
ProcessorHarness deterministicHarness (double sampleRate = rate)
{
    ProcessorHarness h (sampleRate, 512);
    h.setRaw (params::character, 1.0f);
    return h;
}

TEST (VellVoice, NoteAndPitchWheelSetTheFrequency)
{
    const struct
    {
        const char* what;
        int note;
        int wheel; // -1: no wheel message after the note
        double expectedHz;
    } cases[] = {
        { "note 69", 69, -1, 440.0 },
        { "note 45", 45, -1, 110.0 },
        { "wheel 0 bends down two semitones", 60, 0, 440.0 * std::pow (2.0, -11.0 / 12.0) },
        { "wheel 6144 bends down half a semitone", 60, 6144, 440.0 * std::pow (2.0, -9.5 / 12.0) },
        { "wheel 8192 is the note itself", 60, 8192, 440.0 * std::pow (2.0, -9.0 / 12.0) },
        { "wheel 12288 bends up one semitone", 60, 12288, 440.0 * std::pow (2.0, -8.0 / 12.0) },
        { "wheel 16383 bends up just under two semitones", 60, 16383, 440.0 * std::pow (2.0, (-9.0 + 2.0 * 8191.0 / 8192.0) / 12.0) },
    };

    for (const auto& c : cases)
    {
        auto h = deterministicHarness();
        auto& synth = h.processor->synth;
        auto buffer = silence (64);

        render (synth, buffer, { juce::MidiMessage::noteOn (1, c.note, 1.0f) });

        if (c.wheel >= 0)
            render (synth, buffer, { juce::MidiMessage::pitchWheel (1, c.wheel) });

        const auto playing = voicesPlaying (synth, c.note);
        ASSERT_EQ (playing.size(), 1u) << c.what;
        EXPECT_NEAR (playing[0]->getFrequency(), c.expectedHz, 1.0e-6 * c.expectedHz) << c.what;
    }
}

TEST (VellVoice, NoteStartedWithWheelAwaySoundsUnbentUntilTheWheelMoves)
{
    auto h = deterministicHarness();
    auto& synth = h.processor->synth;
    auto buffer = silence (64);

    render (synth, buffer, { juce::MidiMessage::pitchWheel (1, 0) });
    render (synth, buffer, { juce::MidiMessage::noteOn (1, 69, 1.0f) });
    EXPECT_DOUBLE_EQ (voicesPlaying (synth, 69).at (0)->getFrequency(), 440.0);

    render (synth, buffer, { juce::MidiMessage::pitchWheel (1, 0) });
    EXPECT_NEAR (voicesPlaying (synth, 69).at (0)->getFrequency(), 440.0 * std::pow (2.0, -2.0 / 12.0), 1.0e-9);
}

// The rendered sound follows the voice's frequency: note 69 sounds at 440 Hz (and its sub at
// 220 Hz), and a wheel one semitone up moves the energy to 466 Hz.
TEST (VellVoice, RenderedPitchFollowsNoteAndWheel)
{
    auto h = deterministicHarness();
    auto& synth = h.processor->synth;
    const double semitoneUp = 440.0 * std::pow (2.0, 1.0 / 12.0);

    auto buffer = silence (24000);
    render (synth, buffer, { juce::MidiMessage::noteOn (1, 69, 1.0f) });
    EXPECT_GT (magnitudeAt (buffer, 440.0), 20.0 * magnitudeAt (buffer, semitoneUp));
    EXPECT_GT (magnitudeAt (buffer, 220.0), 20.0 * magnitudeAt (buffer, 0.5 * semitoneUp));

    buffer.clear();
    render (synth, buffer, { juce::MidiMessage::pitchWheel (1, 12288) });
    EXPECT_GT (magnitudeAt (buffer, semitoneUp), 20.0 * magnitudeAt (buffer, 440.0));
    EXPECT_GT (magnitudeAt (buffer, 0.5 * semitoneUp), 20.0 * magnitudeAt (buffer, 220.0));
}

// A note-off lets the voice ring out over its 0.18 s release, then frees it; a hard stop frees it
// at once and it adds nothing more.
TEST (VellVoice, TailOffVersusHardStop)
{
    auto h = deterministicHarness();
    auto& synth = h.processor->synth;

    auto sustain = silence (9600); // 0.2 s: well into the sustain
    render (synth, sustain, { juce::MidiMessage::noteOn (1, 45, 1.0f) });

    auto release = silence (int (0.17 * rate));
    render (synth, release, { juce::MidiMessage::noteOff (1, 45) });
    EXPECT_EQ (activeVoices (synth), 1) << "still releasing at 0.17 s";
    EXPECT_GT (release.getMagnitude (0, release.getNumSamples() - 480, 480), 0.0f);

    auto end = silence (int (0.02 * rate));
    render (synth, end);
    EXPECT_EQ (activeVoices (synth), 0) << "free by 0.19 s";

    end.clear();
    render (synth, end);
    EXPECT_EQ (end.getMagnitude (0, end.getNumSamples()), 0.0f);

    // Hard stop: start a note, stop every voice without tail-off.
    render (synth, sustain, { juce::MidiMessage::noteOn (1, 45, 1.0f) });
    ASSERT_EQ (activeVoices (synth), 1);
    synth.allNotesOff (0, false);
    EXPECT_EQ (activeVoices (synth), 0);

    auto after = silence (512);
    after.clear();
    render (synth, after);
    EXPECT_EQ (after.getMagnitude (0, after.getNumSamples()), 0.0f);
}

// Voices add into the buffer: two notes together give the sum of each alone, on top of what the
// buffer held, equally on both channels.
TEST (VellVoice, VoicesAddIntoTheBuffer)
{
    const auto play = [] (std::vector<int> notes, float prefill)
    {
        auto h = deterministicHarness();
        std::vector<juce::MidiMessage> messages;
        for (int n : notes)
            messages.push_back (juce::MidiMessage::noteOn (1, n, 0.8f));

        auto buffer = silence (4096);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), prefill, buffer.getNumSamples());

        render (h.processor->synth, buffer, messages);
        return buffer;
    };

    const auto a = play ({ 40 }, 0.0f);
    const auto b = play ({ 47 }, 0.0f);
    const auto both = play ({ 40, 47 }, 0.25f);

    ASSERT_GT (a.getMagnitude (0, a.getNumSamples()), 0.01f);

    for (int i = 0; i < both.getNumSamples(); ++i)
    {
        ASSERT_NEAR (both.getSample (0, i), 0.25f + a.getSample (0, i) + b.getSample (0, i), 1.0e-5f) << "sample " << i;
        ASSERT_EQ (both.getSample (0, i), both.getSample (1, i)) << "sample " << i;
    }
}

TEST (VellVoice, ThirteenthNoteStealsAVoice)
{
    auto h = deterministicHarness();
    auto& synth = h.processor->synth;
    auto buffer = silence (64);

    std::vector<juce::MidiMessage> messages;
    for (int n = 0; n < 13; ++n)
        messages.push_back (juce::MidiMessage::noteOn (1, 40 + n, 1.0f));

    render (synth, buffer, messages);

    EXPECT_EQ (activeVoices (synth), ZVVellAudioProcessor::numVoices);
    EXPECT_EQ (voicesPlaying (synth, 52).size(), 1u) << "the thirteenth note sounds";

    int earlierStillPlaying = 0;
    for (int n = 40; n < 52; ++n)
        earlierStillPlaying += (int) voicesPlaying (synth, n).size();

    EXPECT_EQ (earlierStillPlaying, 11);
}

// The bright "FUTURE" character multiplies the cutoff by 1.5; near Nyquist the filter would
// diverge. Loud, resonant, high notes stay finite and bounded at every rate from 8 to 192 kHz.
TEST (VellVoice, OutputStaysFiniteAtEverySampleRate)
{
    for (double sampleRate : { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        ProcessorHarness h (sampleRate, 512);
        h.setRaw (params::character, 3.0f);
        h.setRaw (params::cutoff, 8000.0f);
        h.setRaw (params::chaos, 1.0f);
        h.setRaw (params::grit, 1.0f);
        h.setRaw (params::power, 1.0f);

        auto& synth = h.processor->synth;
        auto buffer = silence (512);
        std::vector<juce::MidiMessage> notes;
        for (int n : { 28, 60, 96, 120 })
            notes.push_back (juce::MidiMessage::noteOn (1, n, 1.0f));

        float peak = 0.0f;
        for (int block = 0; block < int (sampleRate / 512.0 / 4.0) + 2; ++block)
        {
            buffer.clear();
            render (synth, buffer, block == 0 ? notes : std::vector<juce::MidiMessage> {});
            ASSERT_TRUE (zvvell::test::allFinite (buffer)) << sampleRate << " Hz, block " << block;
            peak = juce::jmax (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
        }

        EXPECT_LT (peak, 8.0f) << sampleRate << " Hz";
        EXPECT_GT (peak, 0.01f) << sampleRate << " Hz";
    }
}

// "SYNTH" passes no bass on: with no notes the output is silent, with a note it sounds.
TEST (VellVoice, SynthModeIsSilentWithoutNotes)
{
    ProcessorHarness h;
    h.setRaw (params::mode, 1.0f);

    auto buffer = silence (512);
    zvvell::test::fillSine (buffer, 55.0, rate, 0.5f);
    juce::MidiBuffer midi;
    h.process (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);

    zvvell::test::fillSine (buffer, 55.0, rate, 0.5f);
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), 0);
    h.process (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, buffer.getNumSamples()), 0.01f);
}

// "LIVE" ignores MIDI (the output is what it would be without it); "HYBRID" adds the voices on top
// of the bass without allocating. Neither touches the MIDI buffer.
TEST (VellVoice, LiveIgnoresMidiAndHybridAddsVoices)
{
    const auto run = [] (int mode, bool withNotes, juce::MidiBuffer& midi, std::size_t& allocations)
    {
        ProcessorHarness h;
        h.setRaw (params::mode, float (mode));
        h.setRaw (params::character, 1.0f);
        auto buffer = silence (512);
        auto output = silence (512 * 8);
        allocations = 0;

        for (int block = 0; block < 8; ++block)
        {
            zvvell::test::fillSine (buffer, 55.0, rate, 0.5f, block * 512);
            juce::MidiBuffer blockMidi;
            if (withNotes && block == 0)
                blockMidi = midi;

            allocations += h.process (buffer, blockMidi);

            if (withNotes && block == 0)
                midi = blockMidi;

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, block * 512, buffer, ch, 0, 512);
        }

        return output;
    };

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 45, 1.0f), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 52, 0.7f), 100);
    notes.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 200);

    const auto sameEvents = [] (const juce::MidiBuffer& x, const juce::MidiBuffer& y)
    {
        if (x.getNumEvents() != y.getNumEvents())
            return false;

        auto j = y.begin();
        for (const auto metadata : x)
        {
            const auto other = *j++;
            if (metadata.samplePosition != other.samplePosition || metadata.numBytes != other.numBytes
                || std::memcmp (metadata.data, other.data, (size_t) metadata.numBytes) != 0)
                return false;
        }
        return true;
    };

    std::size_t allocations = 0;
    juce::MidiBuffer none;

    for (int mode : { 0, 2 })
    {
        auto midi = notes;
        const auto withMidi = run (mode, true, midi, allocations);
        EXPECT_TRUE (sameEvents (midi, notes)) << "mode " << mode;
        EXPECT_EQ (allocations, 0u) << "mode " << mode;

        const auto withoutMidi = run (mode, false, none, allocations);

        float difference = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < withMidi.getNumSamples(); ++i)
                difference = juce::jmax (difference, std::abs (withMidi.getSample (ch, i) - withoutMidi.getSample (ch, i)));

        if (mode == 0)
            EXPECT_EQ (difference, 0.0f) << "LIVE";
        else
            EXPECT_GT (difference, 0.01f) << "HYBRID";
    }
}
} // namespace

TEST (VellVoice, StealingTakesTheOldestUnprotectedNoteWithoutAllocating)
{
    auto h = deterministicHarness();
    auto& synth = h.processor->synth;
    auto buffer = silence (64);

    std::vector<juce::MidiMessage> held;
    for (int n = 0; n < 12; ++n)
        held.push_back (juce::MidiMessage::noteOn (1, 40 + n, 1.0f));
    render (synth, buffer, held);

    // The lowest (40) and highest (51) held notes are protected: the oldest other note, 41, goes.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 70, 1.0f), 0);
    const auto allocations = zvvell::test::countAllocations ([&] { synth.renderNextBlock (buffer, midi, 0, 64); });

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (voicesPlaying (synth, 70).size(), 1u);
    EXPECT_TRUE (voicesPlaying (synth, 41).empty());
    EXPECT_EQ (voicesPlaying (synth, 40).size(), 1u);
    EXPECT_EQ (voicesPlaying (synth, 51).size(), 1u);

    // A released note is stolen before any held one.
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 45), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 71, 1.0f), 1);
    synth.renderNextBlock (buffer, midi, 0, 64);
    EXPECT_EQ (voicesPlaying (synth, 71).size(), 1u);
    EXPECT_EQ (voicesPlaying (synth, 42).size(), 1u);
}
