#include "engine/ZVVellAudioProcessor.h"

#include "BlockTimer.h"

#include <benchmark/benchmark.h>

namespace
{
using zvvell::bench::sampleRate;

// A processor with every parameter moved, a learned profile and all ten snapshots captured.
void fillState (ZVVellAudioProcessor& processor, float fraction = 0.37f)
{
    for (const auto& spec : zvvell::params::table)
        processor.setParameterFromRawValue (spec.id, spec.start + fraction * (spec.end - spec.start));

    for (int i = 0; i < 5; ++i)
        processor.learnedBands[(std::size_t) i] = 0.1f * float (i + 1);

    processor.learnedProfileReady = true;

    for (int slot = 0; slot < 10; ++slot)
    {
        processor.setParameterFromRawValue ("grit", 0.05f * float (slot));
        processor.captureCognitiveSnapshot (slot);
    }
}

// Writing the saved state block of a state with ten snapshots; reported in microseconds.
void saveStateWithTenSnapshots (benchmark::State& state)
{
    ZVVellAudioProcessor processor;
    fillState (processor);
    juce::MemoryBlock block;

    for (auto _ : state)
    {
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }

    state.counters["bytes"] = double (block.getSize());
}

// Reading such a block into a processor; reported in microseconds. Two blocks with different
// parameter values alternate, so every load moves all parameters.
void loadStateWithTenSnapshots (benchmark::State& state)
{
    juce::MemoryBlock blocks[2];

    for (int i = 0; i < 2; ++i)
    {
        ZVVellAudioProcessor source;
        fillState (source, i == 0 ? 0.37f : 0.71f);
        source.getStateInformation (blocks[i]);
    }

    ZVVellAudioProcessor processor;
    int which = 0;

    for (auto _ : state)
    {
        const auto& block = blocks[which];
        which = 1 - which;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        benchmark::ClobberMemory();
    }
}

// "HYBRID" with twelve voices held, reported as a real-time factor at 48 kHz ("x_realtime":
// seconds of audio processed per second).
void hybridWithTwelveVoices (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));

    ZVVellAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setParameterFromRawValue ("mode", 2.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int n = 0; n < ZVVellAudioProcessor::numVoices; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 28 + 3 * n, 0.8f), 0);

    buffer.clear();
    processor.processBlock (buffer, midi);
    midi.clear();

    zvvell::bench::timeBlocks (state, buffer, [&] (juce::AudioBuffer<float>& b) { processor.processBlock (b, midi); });
}

BENCHMARK (saveStateWithTenSnapshots)->Unit (benchmark::kMicrosecond);
BENCHMARK (loadStateWithTenSnapshots)->Unit (benchmark::kMicrosecond);
BENCHMARK (hybridWithTwelveVoices)->ArgName ("block")->Arg (128)->Arg (512)->UseManualTime();
} // namespace
