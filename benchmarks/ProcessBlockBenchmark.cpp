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
    everyModuleFull, // every module switched on with its mix at 1, the five macros and the blend at 1
};

// The input bus is stereo only: a mono track reaches it as a left-only stereo input.
zvvell::bench::Input inputOf (bool monoInput)
{
    return monoInput ? zvvell::bench::Input::leftOnly : zvvell::bench::Input::everyChannel;
}

// A processor with a stereo input and output, set up and prepared at 48 kHz.
void setUp (ZVVellAudioProcessor& processor, int blockSize, int engineIndex, Setup setup)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setParameterFromRawValue (idOf (engine), (float) engineIndex);

    if (setup == everyModuleFull)
    {
        for (auto index : moduleSwitches)
            processor.setParameterFromRawValue (idOf (index), 1.0f);
        for (auto index : moduleMixes)
            processor.setParameterFromRawValue (idOf (index), 1.0f);
        for (auto index : { texture, weight, motion, chaos, space, blend })
            processor.setParameterFromRawValue (idOf (index), 1.0f);
    }

    processor.setRateAndBufferSizeDetails (zvvell::bench::sampleRate, blockSize);
    processor.prepareToPlay (zvvell::bench::sampleRate, blockSize);
}

// processBlock at 48 kHz as a host calls it, for each engine, on a plucked bass.
void processBlockAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    ZVVellAudioProcessor processor;
    setUp (processor, blockSize, static_cast<int> (state.range (2)), static_cast<Setup> (state.range (3)));

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    zvvell::bench::timeBlocks (state, buffer, [&] (juce::AudioBuffer<float>& b) { processor.processBlock (b, midi); },
                               inputOf (state.range (1) != 0));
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
            setUp (processor, blockSize, engineIndex, everyModuleFull);
            std::size_t position = 0;

            for (int b = 0; b < numBlocks; ++b)
            {
                zvvell::bench::fillNextBlock (buffer, position, inputOf (monoInput));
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

// "HYBRID" with twelve MIDI notes held against the same full chain in "LIVE" (no voices): the two
// processors take the same blocks in turn, so a load that moves the figures moves both. The
// iteration time is the block with the voices; "over_no_voices" is the ratio of the two medians.
void hybridVoicesAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const int engineIndex = static_cast<int> (state.range (1));

    ZVVellAudioProcessor withVoices, withoutVoices;
    setUp (withVoices, blockSize, engineIndex, everyModuleFull);
    setUp (withoutVoices, blockSize, engineIndex, everyModuleFull);
    withVoices.setParameterFromRawValue (idOf (mode), 2.0f);

    juce::AudioBuffer<float> voicesBuffer (2, blockSize), plainBuffer (2, blockSize);
    juce::MidiBuffer noteOns, noMidi;

    // Twelve notes across the bass and baritone range, struck at once and held from then on.
    for (int note = 0; note < ZVVellAudioProcessor::numVoices; ++note)
        noteOns.addEvent (juce::MidiMessage::noteOn (1, 28 + 3 * note, 0.8f), 0);

    std::size_t position = 0;
    zvvell::bench::fillNextBlock (voicesBuffer, position);
    withVoices.processBlock (voicesBuffer, noteOns);

    int sounding = 0;
    for (int v = 0; v < withVoices.synth.getNumVoices(); ++v)
        sounding += withVoices.synth.getVoice (v)->isVoiceActive() ? 1 : 0;

    if (sounding != ZVVellAudioProcessor::numVoices)
    {
        state.SkipWithError ("the twelve notes did not all start");
        return;
    }

    const auto timed = [] (ZVVellAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        return std::chrono::duration<double> (end - start).count();
    };

    std::vector<double> voicesSeconds, plainSeconds;
    voicesSeconds.reserve (1 << 18);
    plainSeconds.reserve (1 << 18);

    for (auto _ : state)
    {
        std::size_t plainPosition = position;
        zvvell::bench::fillNextBlock (voicesBuffer, position);
        zvvell::bench::fillNextBlock (plainBuffer, plainPosition);

        const double seconds = timed (withVoices, voicesBuffer, noMidi);
        state.SetIterationTime (seconds);
        const double plain = timed (withoutVoices, plainBuffer, noMidi);

        if (voicesSeconds.size() < voicesSeconds.capacity())
        {
            voicesSeconds.push_back (seconds);
            plainSeconds.push_back (plain);
        }
    }

    const auto median = [] (std::vector<double>& v)
    {
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) (v.size() / 2), v.end());
        return v[v.size() / 2];
    };

    if (! voicesSeconds.empty())
    {
        const double voices = median (voicesSeconds);
        const double plain = median (plainSeconds);
        state.counters["median_us"] = voices * 1.0e6;
        state.counters["no_voices_median_us"] = plain * 1.0e6;
        state.counters["over_no_voices"] = voices / plain;
    }
}

BENCHMARK (hybridVoicesAt48k)->ArgNames ({ "block", "engine" })->ArgsProduct ({ { 128, 512 }, { 0, 4 } })->UseManualTime();
} // namespace
