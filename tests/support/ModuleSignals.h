#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

// Signals and measurements for driving the effect modules directly.
namespace zvvell::test
{
constexpr double pi = 3.14159265358979323846;

// Amplitude of the component at `hz` in x[start .. start + count): a single-bin DFT, exact for
// a whole number of cycles in the window.
inline double toneAmplitude (const std::vector<float>& x, double hz, double sampleRate, std::size_t start, std::size_t count)
{
    double re = 0.0, im = 0.0;

    for (std::size_t i = 0; i < count; ++i)
    {
        const double angle = 2.0 * pi * hz * double (i) / sampleRate;
        re += x[start + i] * std::cos (angle);
        im += x[start + i] * std::sin (angle);
    }

    return 2.0 * std::sqrt (re * re + im * im) / double (count);
}

inline double rms (const std::vector<float>& x, std::size_t start, std::size_t count)
{
    double sum = 0.0;

    for (std::size_t i = start; i < start + count; ++i)
        sum += double (x[i]) * x[i];

    return std::sqrt (sum / double (count));
}

inline double toDb (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

// Runs `process` over `numChannels` input signals in blocks of `blockSize` and returns the
// processed signals. Every input must have the same length.
inline std::vector<std::vector<float>> runInBlocks (const std::vector<std::vector<float>>& input, int blockSize,
                                                    const std::function<void (juce::AudioBuffer<float>&)>& process)
{
    const int numChannels = (int) input.size();
    const int length = (int) input[0].size();
    std::vector<std::vector<float>> output (input.size(), std::vector<float> ((std::size_t) length));
    juce::AudioBuffer<float> block (numChannels, blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        block.setSize (numChannels, n, false, false, true);

        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, input[(std::size_t) c].data() + start, n);

        process (block);

        for (int c = 0; c < numChannels; ++c)
            std::copy (block.getReadPointer (c), block.getReadPointer (c) + n, output[(std::size_t) c].begin() + start);
    }

    return output;
}

inline std::vector<float> sine (double hz, double sampleRate, float amplitude, std::size_t length)
{
    std::vector<float> x (length);

    for (std::size_t i = 0; i < length; ++i)
        x[i] = amplitude * (float) std::sin (2.0 * pi * hz * double (i) / sampleRate);

    return x;
}

// Seeded white noise, uniform in -amplitude .. amplitude.
inline std::vector<float> noise (std::size_t length, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<float> x (length);

    for (auto& v : x)
        v = amplitude * (2.0f * random.nextFloat() - 1.0f);

    return x;
}

// Index of the first sample whose bit pattern differs between two signals of equal length (so
// -0 differs from +0 and NaNs compare by their bits), or -1 when every sample is the same.
inline long firstDifferentBits (const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (long) i;

    return a.size() == b.size() ? -1 : (long) std::min (a.size(), b.size());
}

// A bass line for holding a module's block loop against its plain form: on each channel a tone
// at 82.4 Hz times the channel's number, plucked every half second at 0.5 and decaying by e^-3
// a second.
inline std::vector<std::vector<float>> repeatedPlucks (int numChannels, double sampleRate, double seconds)
{
    const auto length = (std::size_t) (seconds * sampleRate);
    std::vector<std::vector<float>> channels;

    for (int c = 0; c < numChannels; ++c)
    {
        auto signal = sine (82.4 * (c + 1), sampleRate, 0.5f, length);

        for (std::size_t n = 0; n < length; ++n)
            signal[n] *= (float) std::exp (-3.0 * std::fmod ((double) n / sampleRate, 0.5));

        channels.push_back (signal);
    }

    return channels;
}
} // namespace zvvell::test
