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

protected:
    void renderVoices (juce::AudioBuffer<float>& outputAudio, int startSample, int numSamples) override;
    using juce::Synthesiser::renderVoices;

#if JUCE_MAJOR_VERSION < 8
protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override;
#endif
};
