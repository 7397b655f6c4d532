#pragma once

#include "engine/frame/EngineFrame.h"
#include "engine/dsp/TptLowPass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace zvvell::effects
{
// One channel's band-pass: a topology-preserving state-variable filter (the coefficients and the
// step of TptLowPass, taking its band-pass output, which is juce::dsp::StateVariableTPTFilter's
// bandpass type to the bit) with the cutoff and resonance its coefficients were computed from.
struct EnvelopeBandPass
{
    TptLowPass filter;
    float cutoffHz = 1000.0f;
    float resonance = 0.70710678f; // 1 / sqrt (2)

    float getCutoffFrequency() const noexcept { return cutoffHz; }
    float getResonance() const noexcept { return resonance; }
};

// Envelope-swept band-pass: the input envelope moves the band between its resting position and
// the top; the cutoff is updated every 8 samples. One state-variable filter per channel; the two
// always share their cutoff and resonance.
struct EnvelopeFilterState
{
    // Settings, refreshed every block.
    float base = 0.25f;
    float depth = 0.0f;
    float sensitivity = 4.75f;
    float resonance = 0.35f;
    float amount = 0.0f;
    float minCutoffHz = 85.0f;
    float maxCutoffHz = 3200.0f;
    std::int32_t mode = 1;

    std::array<EnvelopeBandPass, 2> filters;

    double sampleRate = 44100.0;

    // State.
    float envelope = 0.0f;
    std::int32_t controlCountdown = 0;

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();

    // Reads filterBase, filterDepth, filterResonance and filterAmount; a non-finite value
    // becomes a neutral one.
    void updateSettings (const EngineFrame& frame);

    // Filters the first two channels in place. Skipped (state kept) when the amount is at most
    // 0.00001 or the filters were never prepared.
    void process (juce::AudioBuffer<float>& buffer);

    void process (juce::AudioBuffer<float>& buffer, const EngineFrame& frame)
    {
        updateSettings (frame);
        process (buffer);
    }

    // The band's upper limit at the current rate: min(0.45 x rate, maxCutoffHz).
    float topCutoffHz() const noexcept;

private:
    bool prepared = false;
};
} // namespace zvvell::effects
