#include "engine/OctaverState.h"

#include "engine/LaneMath.h"
#include "engine/ModuleMath.h"

namespace zvvell::effects
{
void OctaverState::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);
    reset();
}

void OctaverState::reset()
{
    phase = 0.0;
    frequencyHz = 55.0f;
    envelope = 0.0f;
    weight = 0.0f;
}

void OctaverState::updateSettings (const EngineFrame& frame, float smoothedPitchHz, bool blockNoteValid, float blockPitchWeight)
{
    pitchHz = clampSetting (smoothedPitchHz, 0.0f, 2000.0f, 0.0f);
    pitchWeight = clampSetting (blockPitchWeight, 0.0f, 1.0f, 0.0f);
    amount = clampSetting (frame.octaverAmount, 0.0f, 1.0f, 0.0f);
    level = 0.72f;
    ratio = clampSetting (frame.octaveRatio, 0.25f, 2.0f, neutralFrame.octaveRatio);
    releaseMs = 105.0f;
    noteValid = blockNoteValid;
}

void OctaverState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || chans < 1 || ! (amount > moduleSkipAmount))
        return;

    const float attack = timeCoefficient (2.0, sampleRate);
    const float release = timeCoefficient (releaseMs, sampleRate);
    const float frequencyGlide = glideStep (18.0, sampleRate);
    const float targetHz = pitchHz * ratio;
    const bool locked = noteValid && targetHz >= 12.0f;
    const float targetWeight = locked ? pitchWeight : 0.0f;
    const float weightGlide = glideStep (locked ? 4.0 : 35.0, sampleRate);
    const float glideTargetHz = std::clamp (targetHz, 12.0f, 1000.0f);
    const float gain = level * amount;
    const double phaseScale = twoPi / sampleRate;

    float* ch0 = buffer.getWritePointer (0);
    float* ch1 = chans > 1 ? buffer.getWritePointer (1) : nullptr;

    // One sample's envelope, glide and phase step; returns the phase the sample sounds at.
    const auto step = [&] (int i, float& envelopeWeight) {
        const float x = monoSum (ch0, ch1, i);

        envelope = followPeak (envelope, std::abs (x), attack, release);
        frequencyHz += (glideTargetHz - frequencyHz) * frequencyGlide;
        weight += (targetWeight - weight) * weightGlide;

        const double sounding = phase;
        envelopeWeight = envelope;
        phase = wrapPhase (phase + phaseScale * frequencyHz);
        return sounding;
    };

    const auto write = [&] (int i, double sine, float envelopeAtSample, float weightAtSample) {
        const float out = (float) sine * envelopeAtSample * weightAtSample * gain;
        ch0[i] += out;

        if (ch1 != nullptr)
            ch1[i] += out;
    };

    // Two samples at a time, their sines side by side in one register (fastSinLanes gives
    // exactly fastSin's values).
    int i = 0;

    for (; i + 1 < numSamples; i += 2)
    {
        float e0, e1;
        const double p0 = step (i, e0);
        const float w0 = weight;
        const double p1 = step (i + 1, e1);
        const float w1 = weight;

        const DoubleLanes sines = fastSinLanes (_mm_set_pd (p1, p0));
        write (i, _mm_cvtsd_f64 (sines), e0, w0);
        write (i + 1, _mm_cvtsd_f64 (_mm_unpackhi_pd (sines, sines)), e1, w1);
    }

    if (i < numSamples)
    {
        float e0;
        const double p0 = step (i, e0);
        write (i, fastSin (p0), e0, weight);
    }

    if (! stateIsFinite())
        reset();
}

bool OctaverState::stateIsFinite() const noexcept
{
    return std::isfinite (envelope) && std::isfinite (weight) && std::isfinite (frequencyHz) && std::isfinite (phase);
}
} // namespace zvvell::effects
