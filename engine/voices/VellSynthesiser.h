#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The processor's MIDI synthesiser: JUCE's Synthesiser with its own voice stealing.
//
// JUCE 7's Synthesiser::findVoiceToSteal empties its candidate list with Array::clear(), which
// frees the storage, so every stolen voice allocates on the audio thread. This class chooses the
// voice by the same rules without touching the heap. JUCE 8 keeps the storage, so there the base
// class's choice is used unchanged.
//
// Its voices render together (VellVoice::renderVoices) when every voice is a VellVoice.
class VellSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxVoices = 32;

    // A run of consecutive events of one MIDI buffer, [begin, end), whose positions count from
    // `origin`: an event at position p belongs to sample p - origin of the audio it goes with.
    struct MidiEvents
    {
        juce::MidiBufferIterator begin, end;
        int origin = 0;

        // The events of the whole buffer from position 0 on, as they are.
        static MidiEvents of (const juce::MidiBuffer& midi) noexcept
        {
            return { midi.findNextSamplePosition (0), midi.cend(), 0 };
        }
    };

    // Renders numSamples samples of the voices into `output` from sample 0, playing `events` at
    // their places as JUCE's renderNextBlock (output, midi, 0, numSamples) plays a buffer's events
    // (the same sub-blocks between them). Events at or past the end are played after the last
    // sub-block, each once. Takes the synthesiser's lock; reads the events without copying them,
    // so any number of them costs no allocation and time in proportion to their count.
    //
    // Only whole channel messages (notes, pressure, controllers, programs, pitch wheel: all that
    // JUCE's handleMidiEvent acts on) are played. Anything else (system exclusive of any length,
    // other system and meta messages, a channel message cut short, an event of no bytes) is passed
    // over as if it were not there: it ends no sub-block, and no message is built for it (one of
    // more than 8 bytes would take the heap).
    void renderNextBlock (juce::AudioBuffer<float>& output, const MidiEvents& events, int numSamples);
    using juce::Synthesiser::renderNextBlock;

    // As the base class's, remembered for renderNextBlock above.
    void setMinimumRenderingSubdivisionSize (int numSamples, bool shouldBeStrict = false) noexcept;

protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

#if JUCE_MAJOR_VERSION < 8
protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;
#endif

private:
    // The length of the whole channel message an event holds (2 or 3 bytes, told by its status
    // byte, never past the event's own bytes), or 0 for an event to pass over.
    static int channelMessageLength (const juce::MidiMessageMetadata& event) noexcept;

    // Plays the channel message of an event through handleMidiEvent; passes over anything else.
    void playChannelMessage (const juce::MidiMessageMetadata& event);

    // JUCE's defaults, which the base class keeps private.
    int minimumSubBlockSize = 32;
    bool subBlockSubdivisionIsStrict = false;
};
