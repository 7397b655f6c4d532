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
