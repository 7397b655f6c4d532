/*
 * Adds a synthesised voice that follows the detected pitch to the first two channels.
 * updateSettings limits and stores the settings that process then reads for a whole buffer;
 * prepare must come first, because the sample rate is a divisor throughout. Per sample, the mono
 * input drives an envelope, an oscillator blends sine, saw and second harmonic, and a low-pass
 * smooths the product before the same value goes to both channels. Five values carry over between
 * buffers so the voice continues without a step.
 */
#include "engine/SynthLayerState.h"

#include "engine/LaneMath.h"
#include "engine/ModuleMath.h"

namespace zvvell::effects
{
void SynthLayerState::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);
    reset();
}

void SynthLayerState::reset()
{
    phase = 0.0;
    frequencyHz = 55.0f;
    envelope = 0.0f;
    weight = 0.0f;
    lowPass = 0.0f;
}

void SynthLayerState::updateSettings (const EngineFrame& frame, float smoothedPitchHz, bool blockNoteValid, float blockPitchWeight)
{
    pitchHz = clampSetting (smoothedPitchHz, 0.0f, 4000.0f, 0.0f);
    pitchWeight = clampSetting (blockPitchWeight, 0.0f, 1.0f, 0.0f);
    amount = clampSetting (frame.synthLayerAmount, 0.0f, 1.0f, 0.0f);
    ratio = clampSetting (frame.synthRatio, 0.25f, 4.0f, neutralFrame.synthRatio);
    waveMix = clampSetting (frame.synthWaveMix, 0.0f, 1.0f, neutralFrame.synthWaveMix);
    harmonic = clampSetting (frame.synthHarmonic, 0.0f, 1.0f, neutralFrame.synthHarmonic);
    lowPassHz = clampSetting (frame.synthLowPassHz, 80.0f, 12000.0f, neutralFrame.synthLowPassHz);
    releaseMs = 110.0f;
    noteValid = blockNoteValid;
}

void SynthLayerState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);

    // The negated comparison makes a NaN amount return here too. The carried state stays frozen
    // while the layer is skipped.
    if (numSamples <= 0 || chans < 1 || ! (amount > moduleSkipAmount))
        return;

    const float attack = timeCoefficient (3.5, sampleRate);
    const float release = timeCoefficient (releaseMs, sampleRate);
    const float frequencyGlide = glideStep (14.0, sampleRate);
    const float targetHz = pitchHz * ratio;
    // Without a usable pitch the weight heads for 0 with the longer glide, so a lost note fades
    // out instead of being cut.
    const bool locked = noteValid && targetHz >= 12.0f;
    const float targetWeight = locked ? pitchWeight : 0.0f;
    const float weightGlide = glideStep (locked ? 3.0 : 45.0, sampleRate);
    const auto nyquistLimit = (float) (0.45 * sampleRate);
    // The inner max keeps the upper bound at 12 or more, since std::clamp requires ordered bounds
    // even at very low sample rates.
    const float glideTargetHz = std::clamp (targetHz, 12.0f, std::max (nyquistLimit, 12.0f));
    const float lowPassCoefficient = cutoffCoefficient (std::min (nyquistLimit, lowPassHz), sampleRate);
    const float fadeWidth = std::max (1.0f, 0.22f * nyquistLimit);
    const auto inverseRate = (float) (1.0 / sampleRate);
    const double phaseScale = twoPi / sampleRate;

    float* ch0 = buffer.getWritePointer (0);
    float* ch1 = chans > 1 ? buffer.getWritePointer (1) : nullptr;

    // The state runs in locals: as members, every write to the channels could alias them, so each
    // sample would store and reload all five.
    float env = envelope;
    float hz = frequencyHz;
    float lockWeight = weight;
    float lp = lowPass;
    double ph = phase;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = monoSum (ch0, ch1, i);

        env = followPeak (env, std::abs (x), attack, release);
        hz += (glideTargetHz - hz) * frequencyGlide;
        lockWeight += (targetWeight - lockWeight) * weightGlide;

        // sin of the phase and of twice the phase, side by side in one register.
        alignas (16) double sines[2];
        _mm_store_pd (sines, fastSinLanes (_mm_set_pd (2.0 * ph, ph)));
        const auto s1 = (float) sines[0];
        const auto u = (float) (ph / twoPi);
        float saw = 2.0f * u - 1.0f;
        const float d = std::min (hz * inverseRate, 0.45f);

        if (d > 0.0f)
        {
            // Within one phase step of the wrap a parabola bends the saw, so its jump from 1 to -1
            // passes through 0: at u = 0 it gives -1 + 1 = 0. This reduces aliasing.
            if (u < d)
            {
                const float v = u / d;
                saw -= 2.0f * v - v * v - 1.0f;
            }
            else if (u > 1.0f - d)
            {
                const float v = (u - 1.0f) / d;
                saw -= v * v + 2.0f * v + 1.0f;
            }
        }

        const auto s2 = (float) sines[1];
        // At 48 kHz the limit is 21600 Hz and the fade 4752 Hz wide, so the second harmonic is
        // full up to an hz of 8424 and gone from 10800.
        const float fade = std::clamp ((nyquistLimit - 2.0f * hz) / fadeWidth, 0.0f, 1.0f);
        const float osc = s1 + waveMix * (saw - s1) + 0.35f * harmonic * fade * s2;

        lp += (osc * env * lockWeight - lp) * lowPassCoefficient;
        ph = wrapPhase (ph + phaseScale * hz);

        const float out = lp * amount;
        ch0[i] += out;

        if (ch1 != nullptr)
            ch1[i] += out;
    }

    envelope = env;
    frequencyHz = hz;
    weight = lockWeight;
    lowPass = lp;
    phase = ph;

    if (! stateIsFinite())
        reset();
}

bool SynthLayerState::stateIsFinite() const noexcept
{
    return std::isfinite (envelope) && std::isfinite (weight) && std::isfinite (frequencyHz)
        && std::isfinite (lowPass) && std::isfinite (phase);
}
} // namespace zvvell::effects
