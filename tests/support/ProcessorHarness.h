#pragma once

#include "engine/ZVVellAudioProcessor.h"
#include "engine/voices/VellVoice.h"
#include "support/AllocationDetector.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace zvvell::test
{
// One processor, laid out (stereo in, stereo out: the only layout it accepts) and prepared as a
// host would do it.
struct ProcessorHarness
{
    explicit ProcessorHarness (double sampleRate = 48000.0, int maxBlock = 512)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);
        prepare (sampleRate, maxBlock);
    }

    void prepare (double sampleRate, int maxBlock)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor->prepareToPlay (sampleRate, maxBlock);
    }

    void setRaw (zvvell::params::Index index, float value)
    {
        processor->setParameterFromRawValue (zvvell::params::idOf (index), value);
    }

    // Processes one block in place and returns how many heap allocations processBlock made.
    std::size_t process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        return countAllocations ([&] { processor->processBlock (buffer, midi); });
    }

    std::size_t process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        return process (buffer, midi);
    }

    std::unique_ptr<ZVVellAudioProcessor> processor = std::make_unique<ZVVellAudioProcessor>();
};

// Audio and MIDI played into a processor in a given mode as consecutive blocks of chosen lengths.
// Two runs start alike (the voices' noise seeded the same), so the same input gives the same
// output sample for sample.
struct LongBlockRun
{
    explicit LongBlockRun (int mode)
    {
        harness.setRaw (zvvell::params::mode, (float) mode);

        for (int i = 0; i < harness.processor->synth.getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<VellVoice*> (harness.processor->synth.getVoice (i)))
                voice->setNoiseSeed (500 + i);
    }

    // Processes `audio` (and the events of `midi` that fall in each block, counted from the
    // block's start) as consecutive blocks of the given lengths, in place; returns the allocations
    // processBlock made. `editBlockMidi`, when given, changes each block's MIDI before it plays (it is
    // told the block's start and length).
    std::size_t play (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& midi, const std::vector<int>& blockLengths,
                      const std::function<void (juce::MidiBuffer&, int start, int length)>& editBlockMidi = {})
    {
        std::size_t allocations = 0;
        int start = 0;

        for (const int length : blockLengths)
        {
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, length);
            juce::MidiBuffer blockMidi;
            blockMidi.addEvents (midi, start, length, -start);

            if (editBlockMidi)
                editBlockMidi (blockMidi, start, length);

            allocations += harness.process (block, blockMidi);
            start += length;
        }

        return allocations;
    }

    ProcessorHarness harness { 48000.0, 512 };
};

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

// True when the two buffers have the same shape and every sample compares equal.
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;

    return true;
}

// Fills every channel with a sine of the given frequency and peak amplitude, starting at phase 0
// at sample `offset` of a continuous signal.
inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, long long offset = 0)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * double (offset + i) / sampleRate);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, v);
    }
}
} // namespace zvvell::test
