#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Test signals for the analysis and the pitch tracker.
namespace zvvell::test
{
inline constexpr double twoPi = 6.283185307179586476925286766559;

inline std::vector<float> makeSine (double frequency, double sampleRate, float amplitude, int numSamples, long long offset = 0)
{
    std::vector<float> out ((std::size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        out[(std::size_t) i] = amplitude * (float) std::sin (twoPi * frequency * double (offset + i) / sampleRate);

    return out;
}

// A plucked string: eight harmonics with a 3 ms attack, each decaying faster the higher it is.
// `fundamentalDecayPerSecond` sets how fast the fundamental itself fades; a fast one leaves the
// second harmonic as the strongest partial late in the note, as on a real low string.
inline std::vector<float> makePluck (double frequency, double sampleRate, float peak, int numSamples,
                                     double fundamentalDecayPerSecond = 1.5)
{
    static constexpr double amplitudes[] = { 0.55, 1.0, 0.6, 0.45, 0.3, 0.22, 0.15, 0.1 };
    std::vector<float> out ((std::size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        const double attack = std::min (1.0, t / 0.003);
        double v = 0.0;

        for (int h = 1; h <= 8; ++h)
        {
            const double decay = h == 1 ? fundamentalDecayPerSecond : 1.0 + 0.9 * h;
            v += amplitudes[h - 1] * std::exp (-decay * t) * std::sin (twoPi * frequency * h * t + 0.7 * h);
        }

        out[(std::size_t) i] = float (peak * attack * v / 2.2);
    }

    return out;
}

// Deterministic white noise in -amplitude .. amplitude.
inline std::vector<float> makeNoise (float amplitude, int numSamples, std::uint32_t seed = 12345u)
{
    std::vector<float> out ((std::size_t) numSamples);

    for (auto& v : out)
    {
        seed = seed * 1664525u + 1013904223u;
        v = amplitude * (float (seed >> 8) / float (1u << 23) - 1.0f);
    }

    return out;
}
} // namespace zvvell::test
