#pragma once

#include "engine/frame/EngineFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace zvvell::effects
{
// Pitch-tracked oscillator (a sine blended toward a band-limited saw, plus a second harmonic
// that fades out near the top of the band), shaped by the input envelope and a one-pole
// low-pass, added to the signal.
struct SynthLayerState
{
    // Settings, refreshed every block.
    float pitchHz = 0.0f;
    float pitchWeight = 0.0f;
    float amount = 0.0f;
    float ratio = 1.0f;
    float waveMix = 0.2f;
    float harmonic = 0.1f;
    float lowPassHz = 1800.0f;
    float releaseMs = 110.0f;
    bool noteValid = false;

    double sampleRate = 44100.0;

    // State.
    double phase = 0.0;
    float frequencyHz = 55.0f;
    float envelope = 0.0f;
    float weight = 0.0f;
    float lowPass = 0.0f;

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();

    // Reads synthLayerAmount, synthRatio, synthWaveMix, synthHarmonic and synthLowPassHz, plus
    // the block's tracked pitch, note validity and tracking weight; a non-finite value becomes a
    // neutral one.
    void updateSettings (const EngineFrame& frame, float smoothedPitchHz, bool blockNoteValid, float blockPitchWeight);

    // Adds the layer to the first two channels, in place. Skipped (state kept) when the amount
    // is at most 0.00001.
    void process (juce::AudioBuffer<float>& buffer);

    void process (juce::AudioBuffer<float>& buffer, const EngineFrame& frame, float smoothedPitchHz, bool blockNoteValid, float blockPitchWeight)
    {
        updateSettings (frame, smoothedPitchHz, blockNoteValid, blockPitchWeight);
        process (buffer);
    }

private:
    bool stateIsFinite() const noexcept;
};
} // namespace zvvell::effects
