#pragma once

#include "engine/frame/EngineFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace zvvell::effects
{
// Short stereo space: a 750 ms two-channel delay line read at four taps shared between the two
// sides, with damped feedback and a low cut on the wet signal.
class SpaceProcessor
{
public:
    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();

    // Reads spaceAmount, spaceTimeMs, spaceFeedback and spaceSpread; a non-finite value becomes
    // a neutral one.
    void updateSettings (const EngineFrame& frame);

    // Runs on the first two channels in place. Skipped (line and state kept, so the tail resumes
    // later) when the amount is at most 0.00001 or the line holds 3 samples or fewer.
    void process (juce::AudioBuffer<float>& buffer);

    void process (juce::AudioBuffer<float>& buffer, const EngineFrame& frame)
    {
        updateSettings (frame);
        process (buffer);
    }

    // The line's value delaySamples before writeIndex, linearly interpolated. The caller keeps
    // delaySamples within 1 .. length - 2 and channel within the line's channels.
    float readDelaySample (int channel, float delaySamples) const noexcept;

    // Settings, refreshed every block.
    float amount = 0.0f;
    float timeMs = 90.0f;
    float feedback = 0.25f;
    float spread = 0.7f;
    float dampingHz = 4200.0f;
    float lowCutHz = 145.0f;

    // Two channels of max(ceil(0.75 x rate) + 2, 4) samples, sized by prepare.
    juce::AudioBuffer<float> delayLine;

    // State.
    float dampingState[2] {};
    float lowCutState[2] {};
    double sampleRate = 44100.0;
    std::int32_t writeIndex = 0;

private:
    bool stateIsFinite() const noexcept;
};
} // namespace zvvell::effects
