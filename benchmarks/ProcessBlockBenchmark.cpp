#include "BlockTimer.h"

#include "engine/ZVVellAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace zvvell::params;

enum Setup
{
    defaults,        // every parameter at its default ("LIVE")
    everyModuleFull, // every module switched on with its mix at 1, blend 1
};

// processBlock at 48 kHz as a host calls it, for each engine, on a plucked bass.
void processBlockAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const bool monoInput = state.range (1) != 0;
    const int engineIndex = static_cast<int> (state.range (2));
    const auto setup = static_cast<Setup> (state.range (3));

    ZVVellAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setParameterFromRawValue (idOf (engine), (float) engineIndex);

    if (setup == everyModuleFull)
    {
        for (auto index : moduleSwitches)
            processor.setParameterFromRawValue (idOf (index), 1.0f);
        for (auto index : moduleMixes)
            processor.setParameterFromRawValue (idOf (index), 1.0f);
        processor.setParameterFromRawValue (idOf (blend), 1.0f);
    }

    processor.setRateAndBufferSizeDetails (zvvell::bench::sampleRate, blockSize);
    processor.prepareToPlay (zvvell::bench::sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    zvvell::bench::timeBlocks (state, buffer, [&] (juce::AudioBuffer<float>& b) { processor.processBlock (b, midi); });
}

void allEngines (benchmark::internal::Benchmark* b)
{
    for (int setup : { defaults, everyModuleFull })
        for (int engineIndex = 0; engineIndex < 5; ++engineIndex)
            for (int block : { 128, 512 })
                b->Args ({ block, 0, engineIndex, setup });

    for (int block : { 128, 512 })
        b->Args ({ block, 1, 0, everyModuleFull });
}

BENCHMARK (processBlockAt48k)->ArgNames ({ "block", "mono", "engine", "full" })->Apply (allEngines)->UseManualTime();
} // namespace
