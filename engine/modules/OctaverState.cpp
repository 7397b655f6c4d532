#include "engine/modules/OctaverState.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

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

    float* const ch0 = buffer.getWritePointer (0);
    float* const ch1 = chans > 1 ? buffer.getWritePointer (1) : nullptr;

    const bool frequencySettled = glideSettles (frequencyHz, glideTargetHz, frequencyGlide);
    const bool weightSettled = glideSettles (weight, targetWeight, weightGlide);

    const PeakFollower follow (attack, release);

    double oscillatorPhase = phase;
    float env = envelope, frequency = frequencyHz, glidedWeight = weight;
    double phaseStep = phaseScale * frequency; // follows the frequency

    // Sample by sample: the envelope, then the frequency and weight glides, the output
    // (float) fastSin (phase) x envelope x weight x gain added to both channels, and the phase
    // advanced by the new frequency (the sine is taken of the phase before the advance). Here
    // four samples at a time: the glides and phase one by one, the four sines in lanes
    // (fastSinNearLanes gives exactly fastSin's values for these phases), the envelope one by
    // one (it does not meet the oscillator before the output, so the order between them is
    // free), then the outputs in lanes. The four samples' values are gathered in registers
    // (stored one by one and loaded as lanes, they would wait for the stores to land).
    struct Oscillation
    {
        double phase;
        float weight;
    };

    const auto oscillate = [&]() ZVVELL_INLINE_LAMBDA
    {
        if (! frequencySettled)
        {
            frequency += (glideTargetHz - frequency) * frequencyGlide;
            phaseStep = phaseScale * frequency;
        }

        if (! weightSettled)
            glidedWeight += (targetWeight - glidedWeight) * weightGlide;

        const Oscillation now { oscillatorPhase, glidedWeight };
        oscillatorPhase = wrapPhase (oscillatorPhase + phaseStep);
        return now;
    };

    const auto followInput = [&env, &follow] (float magnitude) ZVVELL_INLINE_LAMBDA
    {
        env = follow (env, magnitude);
        return env;
    };

    const FloatLanes gains = splatLanes (gain);

    const auto sines = [] (const Oscillation& a, const Oscillation& b, const Oscillation& c, const Oscillation& d) ZVVELL_INLINE_LAMBDA
    {
        return toFloatLanes (fastSinNearLanes (_mm_set_pd (b.phase, a.phase)), fastSinNearLanes (_mm_set_pd (d.phase, c.phase)));
    };

    const int whole = numSamples - numSamples % floatLaneCount;

    for (int start = 0; start < whole; start += floatLaneCount)
    {
        const Oscillation a = oscillate(), b = oscillate(), c = oscillate(), d = oscillate();
        const FloatLanes tone = sines (a, b, c, d);
        const FloatLanes magnitudes = monoMagnitudeLanes (ch0, ch1, start);
        const FloatLanes envelopes { followInput (magnitudes[0]), followInput (magnitudes[1]), followInput (magnitudes[2]), followInput (magnitudes[3]) };
        const FloatLanes out = tone * envelopes * FloatLanes { a.weight, b.weight, c.weight, d.weight } * gains;
        storeLanes (ch0 + start, loadLanes (ch0 + start) + out);

        if (ch1 != nullptr)
            storeLanes (ch1 + start, loadLanes (ch1 + start) + out);
    }

    // The last samples short of four, one by one.
    for (int i = whole; i < numSamples; ++i)
    {
        const Oscillation now = oscillate();
        const float out = (float) fastSin (now.phase) * followInput (std::abs (monoSum (ch0, ch1, i))) * now.weight * gain;
        ch0[i] += out;

        if (ch1 != nullptr)
            ch1[i] += out;
    }

    phase = oscillatorPhase;
    envelope = env;
    frequencyHz = frequency;
    weight = glidedWeight;

    if (! stateIsFinite())
        reset();
}

bool OctaverState::stateIsFinite() const noexcept
{
    return std::isfinite (envelope) && std::isfinite (weight) && std::isfinite (frequencyHz) && std::isfinite (phase);
}
} // namespace zvvell::effects
