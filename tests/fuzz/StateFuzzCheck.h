#pragma once

#include "support/StateBlocks.h"

#include <climits>
#include <vector>

// The check the state fuzzer runs on every input, and the unit tests on every committed input:
// load the bytes as a saved state, save the state again and load that into a fresh processor,
// then process a block of audio. Whatever the bytes, every parameter and the learned profile
// stay finite and in range, the saved block reloads to the same values, and the audio stays
// finite. AddressSanitizer and UndefinedBehaviorSanitizer catch what the checks cannot see.
namespace zvvell::fuzz
{
inline void prepareForAudio (ZVVellAudioProcessor& processor, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);
    processor.prepareToPlay (48000.0, blockSize);
}

// Empty when the input passes, otherwise what went wrong.
inline juce::String checkStateInput (const void* data, size_t size)
{
    constexpr int blockSize = 256;

    ZVVellAudioProcessor processor;
    prepareForAudio (processor, blockSize);
    processor.setStateInformation (data, static_cast<int> (std::min<size_t> (size, INT_MAX)));

    juce::String problem;

    if (! test::everythingFiniteAndInRange (processor, problem))
        return "after loading: " + problem;

    const auto saved = test::saveState (processor);

    if (saved.getSize() < 9
        || juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (saved.getData(), 4)) != saved.getSize() - 9)
        return "the saved block is not framed";

    ZVVellAudioProcessor reloaded;
    test::loadState (reloaded, saved);
    auto first = test::fingerprintOf (processor);
    auto second = test::fingerprintOf (reloaded);
    first.tree = second.tree = {}; // the trees may differ in how their numbers are spelled

    if (! (first == second))
        return "the saved block reloads to other values";

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int i = 0; i < blockSize; ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.5f * std::sin (0.05f * float (i)));

    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return "the audio is not finite";

    if (! test::everythingFiniteAndInRange (processor, problem))
        return "after a block of audio: " + problem;

    return {};
}

// The processor's own states, the fuzzer's seeds: a fresh instance, and one with every parameter
// moved, a learned profile, the core switch off and ten snapshots, each also with a trailer behind
// the block as a VST3 host keeps it.
inline std::vector<juce::MemoryBlock> processorStates()
{
    std::vector<juce::MemoryBlock> states;

    ZVVellAudioProcessor fresh;
    states.push_back (test::saveState (fresh));

    ZVVellAudioProcessor full;
    test::scrambleParameters (full, 0.83f, 2, 0.0f);
    test::setLearnedProfile (full, { 0.3f, 0.6f, 0.1f, 0.9f, 0.4f }, 22.0f, -71.0f, true);
    full.vellifyBlendBeforeBypass = 0.45f;
    full.setStateProperty ("vellifyEnabled", false);
    full.setStateProperty ("uiLanguage", "pt-BR");

    for (int slot = 0; slot < 10; ++slot)
    {
        full.setParameterFromRawValue ("grit", 0.05f * float (slot));
        full.captureCognitiveSnapshot (slot);
    }

    states.push_back (test::saveState (full));

    for (std::size_t i = 0, n = states.size(); i < n; ++i)
    {
        auto withTrailer = states[i];
        withTrailer.append ("VstW\0\0\0\x08\0\0\0\x01\0\0\0\0", 16);
        states.push_back (withTrailer);
    }

    return states;
}
} // namespace zvvell::fuzz
