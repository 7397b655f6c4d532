#pragma once

#include "engine/frame/EngineFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace zvvell::effects
{
// Chorus on the highs only: each channel is split at splitHz, the lows are folded toward mono as
// the amount rises, and a modulated-delay copy of the highs is added. 50 ms delay line.
struct ChorusState
{
    // Settings, refreshed every block.
    float rateHz = 0.3f;
    float depthMs = 3.0f;
    float baseDelayMs = 10.0f;
    float amount = 0.0f;
    float phaseSpread = 0.86f;
    float splitHz = 155.0f;

    // Two channels of max(ceil(0.05 x rate) + 2, 4) samples, sized by prepare.
    juce::AudioBuffer<float> delayLine;

    // State.
    float low[2] {};
    double sampleRate = 44100.0;
    double phase = 0.0;
    std::int32_t writeIndex = 0;

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();

    // Reads chorusRateHz, chorusDepthMs and chorusAmount; a non-finite value becomes a neutral one.
    void updateSettings (const EngineFrame& frame);

    // Runs on the first two channels in place. Skipped (state and line kept) when the amount is
    // at most 0.00001 or the line holds 3 samples or fewer.
    void process (juce::AudioBuffer<float>& buffer);

    void process (juce::AudioBuffer<float>& buffer, const EngineFrame& frame)
    {
        updateSettings (frame);
        process (buffer);
    }

private:
    bool stateIsFinite() const noexcept;
};
} // namespace zvvell::effects
