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

// A 16384-sample block from a host that announced 512, so it is processed in two slices, with
// `events` MIDI events (note-on and note-off pairs) in its first 8192 samples, in "HYBRID". Past
// the audio's own cost the time grows in proportion to the events (twice the events, about twice
// the time above it), so "ns_per_event" settles as the events outweigh the audio.
void longBlockWithMidiAt48k (benchmark::State& state)
{
    constexpr int blockSize = 16384;
    const int events = static_cast<int> (state.range (0));
    ZVVellAudioProcessor processor;
    setUp (processor, 512, 0, defaults);
    processor.setParameterFromRawValue (idOf (mode), 2.0f);

    juce::MidiBuffer midi;

    for (int i = 0; i < events / 2; ++i)
    {
        const int note = 30 + i % 40;
        const int position = (int) ((long long) i * 8190 / (events / 2));
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), position);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), position + 1);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    std::size_t position = 0;
    std::vector<double> seconds;

    for (auto _ : state)
    {
        zvvell::bench::fillNextBlock (buffer, position);
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double> (end - start).count();
        state.SetIterationTime (s);
        seconds.push_back (s);
    }

    std::sort (seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    state.counters["median_ms"] = median * 1.0e3;
    state.counters["ns_per_event"] = median * 1.0e9 / std::max (events, 1);
}

BENCHMARK (longBlockWithMidiAt48k)->ArgNames ({ "events" })->Arg (1000)->Arg (4000)->Arg (8000)->Arg (11000)->Arg (14000)->Arg (28000)->UseManualTime()->Unit (benchmark::kMillisecond);

// Two processors take consecutive blocks of the bass line in turn (each its own copy, `firstInput`
// and `secondInput`), so that a load that moves the figures moves both. The iteration time is the
// first processor's block; the counters are both medians ("median_us" and `secondMedianName`) and
// their ratio (`ratioName`, first over second).
void timeInTurns (benchmark::State& state, ZVVellAudioProcessor& first, zvvell::bench::Input firstInput, ZVVellAudioProcessor& second,
                  zvvell::bench::Input secondInput, std::size_t position, const char* secondMedianName, const char* ratioName)
{
    const int blockSize = static_cast<int> (state.range (0));
    juce::AudioBuffer<float> firstBuffer (2, blockSize), secondBuffer (2, blockSize);
    juce::MidiBuffer noMidi;

    const auto timed = [&noMidi] (ZVVellAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, noMidi);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        return std::chrono::duration<double> (end - start).count();
    };

    std::vector<double> firstSeconds, secondSeconds;
    firstSeconds.reserve (1 << 18);
    secondSeconds.reserve (1 << 18);
    std::int64_t turn = 0;

    for (auto _ : state)
    {
        std::size_t secondPosition = position;
        zvvell::bench::fillNextBlock (firstBuffer, position, firstInput);
        zvvell::bench::fillNextBlock (secondBuffer, secondPosition, secondInput);

        // Whichever runs first in a turn comes out about 1 % slower, so the two take turns at going first.
        const bool firstGoesFirst = (turn++ % 2) == 0;
        const double earlier = firstGoesFirst ? timed (first, firstBuffer) : timed (second, secondBuffer);
        const double later = firstGoesFirst ? timed (second, secondBuffer) : timed (first, firstBuffer);
        const double seconds = firstGoesFirst ? earlier : later;
        const double other = firstGoesFirst ? later : earlier;
        state.SetIterationTime (seconds);

        if (firstSeconds.size() < firstSeconds.capacity())
        {
            firstSeconds.push_back (seconds);
            secondSeconds.push_back (other);
        }
    }

    const auto median = [] (std::vector<double>& v)
    {
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) (v.size() / 2), v.end());
        return v[v.size() / 2];
    };

    if (! firstSeconds.empty())
    {
        const double a = median (firstSeconds);
        const double b = median (secondSeconds);
        state.counters["median_us"] = a * 1.0e6;
        state.counters[secondMedianName] = b * 1.0e6;
        state.counters[ratioName] = a / b;
    }
}

// "HYBRID" with twelve MIDI notes held against the same full chain in "LIVE" (no voices).
// "over_no_voices" is the ratio of the two medians.
void hybridVoicesAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const int engineIndex = static_cast<int> (state.range (1));

    ZVVellAudioProcessor withVoices, withoutVoices;
    setUp (withVoices, blockSize, engineIndex, everyModuleFull);
    setUp (withoutVoices, blockSize, engineIndex, everyModuleFull);
    withVoices.setParameterFromRawValue (idOf (mode), 2.0f);

    juce::AudioBuffer<float> voicesBuffer (2, blockSize);
    juce::MidiBuffer noteOns;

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

    timeInTurns (state, withVoices, zvvell::bench::Input::everyChannel, withoutVoices, zvvell::bench::Input::everyChannel, position,
                 "no_voices_median_us", "over_no_voices");
}

BENCHMARK (hybridVoicesAt48k)->ArgNames ({ "block", "engine" })->ArgsProduct ({ { 128, 512 }, { 0, 4 } })->UseManualTime();

// The full chain on a mono track (the bass on the left input only) against the same chain on a
// stereo input. "mono_over_stereo" is the ratio of the two medians.
void monoAgainstStereoAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const int engineIndex = static_cast<int> (state.range (1));

    ZVVellAudioProcessor mono, stereo;
    setUp (mono, blockSize, engineIndex, everyModuleFull);
    setUp (stereo, blockSize, engineIndex, everyModuleFull);

    timeInTurns (state, mono, zvvell::bench::Input::leftOnly, stereo, zvvell::bench::Input::everyChannel, 0, "stereo_median_us",
                 "mono_over_stereo");
}

BENCHMARK (monoAgainstStereoAt48k)->ArgNames ({ "block", "engine" })->ArgsProduct ({ { 128, 512 }, { 0, 1, 2, 3, 4 } })->UseManualTime();
} // namespace
