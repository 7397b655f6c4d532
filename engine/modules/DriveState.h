#pragma once

#include "engine/frame/EngineFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zvvell::effects
{
// Two-stage tanh drive with a clean-low option (only the band above the split is driven when
// lowKeep is 1) and a DC blocker on the whole result.
struct DriveState
{
    // Settings, refreshed every block.
    float gain = 1.0f;
    float edge = 0.0f;
    float amount = 0.0f;
    float lowKeep = 1.0f;
    float splitHz = 135.0f;
    float level = 0.94f;

    // State, per channel.
    float low[2] {};
    float dcPrevInput[2] {};
    float dcPrevOutput[2] {};

    double sampleRate = 44100.0;

    // Whether a stereo block shapes both channels in one AVX register (the same results to the
    // bit as the four-lane path). On where the processor has AVX; tests switch it off to check
    // the baseline path.
    bool useAvx = processorHasAvx();
    static bool processorHasAvx() noexcept;

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();

    // Reads driveGain, driveEdge, driveAmount and driveLowKeep; a non-finite value becomes a
    // neutral one.
    void updateSettings (const EngineFrame& frame);

    // Drives the first two channels in place. Skipped (state kept) when the amount is at most
    // 0.00001.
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
