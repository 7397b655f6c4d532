#pragma once

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace zvvell::bench
{
inline constexpr double sampleRate = 48000.0;

// Two seconds of a plucked-bass-like tone (55 Hz, decaying and re-struck every second), read in a
// loop so that filling a block costs a copy and nothing else.
inline const std::vector<float>& bassSignal()
{
    static const std::vector<float> signal = [] {
        std::vector<float> s ((std::size_t) (2 * sampleRate));
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            const double t = double (i) / sampleRate;
            s[i] = float (0.5 * std::exp (-3.0 * std::fmod (t, 1.0)) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t));
        }
        return s;
    }();
    return signal;
}

// Which channels of a block carry the bass: every one, or the left one only with the others
// silent (a mono track on a stereo input).
enum class Input
{
    everyChannel,
    leftOnly
};

// Copies the next block of the bass signal into every channel of the buffer, or into channel 0
// with the others cleared.
inline void fillNextBlock (juce::AudioBuffer<float>& buffer, std::size_t& position, Input input = Input::everyChannel)
{
    const auto& signal = bassSignal();
    const int n = buffer.getNumSamples();

    if (position + (std::size_t) n > signal.size())
        position = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        if (ch == 0 || input == Input::everyChannel)
            buffer.copyFrom (ch, 0, signal.data() + position, n);
        else
            buffer.clear (ch, 0, n);
    }

    position += (std::size_t) n;
}

// Times `process` once per benchmark iteration on consecutive blocks of the bass signal and
// reports the real-time factor ("x_realtime": seconds of audio per second of processing) and how
// the slowest blocks compare with the median one.
template <typename Process>
void timeBlocks (benchmark::State& state, juce::AudioBuffer<float>& buffer, Process&& process, Input input = Input::everyChannel)
{
    std::vector<double> blockSeconds;
    blockSeconds.reserve (1 << 20);
    std::size_t position = 0;
    double processingSeconds = 0.0;

    for (auto _ : state)
    {
        fillNextBlock (buffer, position, input);

        const auto start = std::chrono::steady_clock::now();
        process (buffer);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        const double seconds = std::chrono::duration<double> (end - start).count();
        state.SetIterationTime (seconds);
        processingSeconds += seconds;

        if (blockSeconds.size() < blockSeconds.capacity())
            blockSeconds.push_back (seconds);
    }

    const double audioSeconds = double (state.iterations()) * buffer.getNumSamples() / sampleRate;
    state.counters["x_realtime"] = processingSeconds > 0.0 ? audioSeconds / processingSeconds : 0.0;

    if (! blockSeconds.empty())
    {
        std::sort (blockSeconds.begin(), blockSeconds.end());
        const double median = blockSeconds[blockSeconds.size() / 2];
        state.counters["median_us"] = median * 1.0e6;
        state.counters["p999_over_median"] = blockSeconds[(blockSeconds.size() * 999) / 1000] / median;
        state.counters["max_over_median"] = blockSeconds.back() / median;

        // The share of blocks slower than twice the median (the periodic analysis steps show here;
        // a preempted block on a shared machine does too).
        const auto slow = std::upper_bound (blockSeconds.begin(), blockSeconds.end(), 2.0 * median);
        state.counters["share_over_2x_median"] = double (blockSeconds.end() - slow) / double (blockSeconds.size());
    }
}
} // namespace zvvell::bench
