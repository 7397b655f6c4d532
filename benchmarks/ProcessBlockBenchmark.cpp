#include "BlockTimer.h"

#include "engine/ZVVellAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
using namespace zvvell::params;

enum Setup
{
    defaults,        // every parameter at its default ("LIVE")
    everyModuleFull, // every module switched on with its mix at 1, blend 1
};

// A processor laid out for the input, set up and prepared at 48 kHz.
void setUp (ZVVellAudioProcessor& processor, int blockSize, bool monoInput, int engineIndex, Setup setup)
{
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
}

// processBlock at 48 kHz as a host calls it, for each engine, on a plucked bass.
void processBlockAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    ZVVellAudioProcessor processor;
    setUp (processor, blockSize, state.range (1) != 0, static_cast<int> (state.range (2)), static_cast<Setup> (state.range (3)));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    zvvell::bench::timeBlocks (state, buffer, [&] (juce::AudioBuffer<float>& b) { processor.processBlock (b, midi); });
}

// The cost of each block of four seconds of the bass line through a fresh processor, taken as the
// fastest of several identical passes: what a block costs by itself, without the interruptions a
// shared machine adds to single timings. Reports the slowest block against the median block.
void worstBlockAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const bool monoInput = state.range (1) != 0;
    const int engineIndex = static_cast<int> (state.range (2));
    const int numBlocks = static_cast<int> (4.0 * zvvell::bench::sampleRate) / blockSize;
    constexpr int passes = 12;

    std::vector<double> fastest ((std::size_t) numBlocks, 1.0e9);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            ZVVellAudioProcessor processor;
            setUp (processor, blockSize, monoInput, engineIndex, everyModuleFull);
            std::size_t position = 0;

            for (int b = 0; b < numBlocks; ++b)
            {
                zvvell::bench::fillNextBlock (buffer, position);
                const auto start = std::chrono::steady_clock::now();
                processor.processBlock (buffer, midi);
                const auto end = std::chrono::steady_clock::now();
                fastest[(std::size_t) b] = std::min (fastest[(std::size_t) b], std::chrono::duration<double> (end - start).count());
            }
        }
    }

    std::vector<double> sorted (fastest);
    std::sort (sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    state.counters["median_us"] = median * 1.0e6;
    state.counters["worst_over_median"] = sorted.back() / median;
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

void worstBlockCases (benchmark::internal::Benchmark* b)
{
    for (int block : { 128, 512 })
    {
        for (int engineIndex = 0; engineIndex < 5; ++engineIndex)
            b->Args ({ block, 0, engineIndex });

        b->Args ({ block, 1, 0 });
    }
}

BENCHMARK (worstBlockAt48k)->ArgNames ({ "block", "mono", "engine" })->Apply (worstBlockCases)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
