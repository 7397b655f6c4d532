#include "engine/ZVVellAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;

// Times processBlock on a plucked-bass-like signal and reports the real-time factor: seconds of
// audio processed per second of processing time ("x realtime").
void processBlockAt48k (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const bool monoInput = state.range (1) != 0;

    ZVVellAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    long long position = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = double (position + i) / sampleRate;
            const auto v = float (0.5 * std::exp (-3.0 * std::fmod (t, 1.0)) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t));
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        position += blockSize;
        state.ResumeTiming();

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double audioSeconds = double (state.iterations()) * blockSize / sampleRate;
    state.counters["x_realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

BENCHMARK (processBlockAt48k)->ArgNames ({ "block", "mono" })->Args ({ 128, 0 })->Args ({ 512, 0 })->Args ({ 128, 1 })->Args ({ 512, 1 })->UseRealTime();
} // namespace
