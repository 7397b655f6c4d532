#include "engine/ZVVellAudioProcessor.h"

#include "engine/voices/VellVoice.h"

void ZVVellAudioProcessor::prepareSynthesiser (double sampleRate, int maximumBlockSize)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (juce::jmax (maximumBlockSize, 1)), 1 };

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<VellVoice*> (synth.getVoice (i)))
            voice->prepare (sampleRate, spec);
}

void ZVVellAudioProcessor::renderSynthesiser (juce::AudioBuffer<float>& buffer, const VellSynthesiser::MidiEvents& midi, int numSamples)
{
    // Before the first prepareSynthesiser the voices have no sample rate to play at.
    if (numSamples <= 0 || numSamples > buffer.getNumSamples() || synth.getSampleRate() <= 0.0)
        return;

    synth.renderNextBlock (buffer, midi, numSamples);
}

void ZVVellAudioProcessor::followModeInSynthesiser (int mode)
{
    // The voices stop without a tail: "LIVE" renders none, so their sound has stopped already.
    // allNotesOff also releases the sustain pedals; sostenuto and held keys belong to the voices
    // it frees.
    if (mode == 0 && synthesiserMode != 0)
        synth.allNotesOff (0, false);

    synthesiserMode = mode;
}
