/*
 * Mixes a sine oscillator into the first one or two channels of a buffer, in place, at a multiple
 * of a supplied pitch and with a loudness that follows the input's own envelope. updateSettings
 * stores the clamped targets, and process glides towards them while carrying phase, envelope,
 * frequency and weight from one block to the next. The coefficients and the phase step come from
 * the sample rate that prepare stores. reset returns the four carried values to a silent start,
 * and process calls it when one of them stops being finite.
 */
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

    // The negated comparison also returns for a NaN amount. The carried state stays frozen while
    // blocks are skipped and resumes from there.
    if (numSamples <= 0 || chans < 1 || ! (amount > moduleSkipAmount))
        return;

    const float attack = timeCoefficient (2.0, sampleRate);
    const float release = timeCoefficient (releaseMs, sampleRate);
    const float frequencyGlide = glideStep (18.0, sampleRate);
    const float targetHz = pitchHz * ratio;
    // A target under 12 Hz counts as no pitch: 40 Hz at ratio 0.25 gives 10 Hz, so the weight
    // fades to 0 even though the note is valid.
    const bool locked = noteValid && targetHz >= 12.0f;
    const float targetWeight = locked ? pitchWeight : 0.0f;
    const float weightGlide = glideStep (locked ? 4.0 : 35.0, sampleRate);
    // Keeps the glide in range when unlocked too: a pitch of 0 aims at 12 Hz while the weight
    // fades out.
    const float glideTargetHz = std::clamp (targetHz, 12.0f, 1000.0f);
    const float gain = level * amount;
    const double phaseScale = twoPi / sampleRate;

    float* const ch0 = buffer.getWritePointer (0);
    float* const ch1 = chans > 1 ? buffer.getWritePointer (1) : nullptr;

    // Decided once per block from the carried values; a settled glide skips its update for the
    // whole block.
    const bool frequencySettled = glideSettles (frequencyHz, glideTargetHz, frequencyGlide);
    const bool weightSettled = glideSettles (weight, targetWeight, weightGlide);

    const PeakFollower follow (attack, release);

    double oscillatorPhase = phase;
    float env = envelope, frequency = frequencyHz, glidedWeight = weight;

    // Per stretch: the envelope, glides and phase sample by sample (envelope, then frequency,
    // then weight, then the phase advance by the new frequency; the sine is taken of the phase
    // before the advance), then the sines two at a time (fastSinLanes gives exactly fastSin's
    // values) and the output four samples at a time.
    constexpr int chunk = 64;
    alignas (16) double phases[chunk] {};
    alignas (16) float envelopes[chunk] {};
    alignas (16) float weights[chunk] {};
    const FloatLanes gains = splatLanes (gain);

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);

        for (int i = 0; i < count; ++i)
        {
            // The envelope sees only the dry input, because this loop finishes a stretch before
            // the next loop adds the sine to it.
            env = follow (env, std::abs (monoSum (ch0, ch1, start + i)));

            if (! frequencySettled)
                frequency += (glideTargetHz - frequency) * frequencyGlide;

            if (! weightSettled)
                glidedWeight += (targetWeight - glidedWeight) * weightGlide;

            phases[i] = oscillatorPhase;
            envelopes[i] = env;
            weights[i] = glidedWeight;
            // At 48 kHz, 55 Hz advances the phase by about 0.0072 radians per sample.
            oscillatorPhase = wrapPhase (oscillatorPhase + phaseScale * frequency);
        }

        // Lanes past the block's end use the zeros or an earlier stretch's values and are
        // never stored.
        for (int i = 0; i < count; i += floatLaneCount)
        {
            const FloatLanes low = _mm_cvtpd_ps (fastSinLanes (_mm_load_pd (phases + i)));
            const FloatLanes high = _mm_cvtpd_ps (fastSinLanes (_mm_load_pd (phases + i + 2)));
            const FloatLanes sines = _mm_movelh_ps (low, high);
            const FloatLanes out = sines * loadLanes (envelopes + i) * loadLanes (weights + i) * gains;
            // A 70-sample block leaves a second stretch of 6, handled as groups of 4 and 2.
            const int valid = std::min (floatLaneCount, count - i);
            float* const out0 = ch0 + start + i;

            if (valid == floatLaneCount)
            {
                storeLanes (out0, loadLanes (out0) + out);

                if (ch1 != nullptr)
                    storeLanes (ch1 + start + i, loadLanes (ch1 + start + i) + out);
            }
            else
            {
                // A full four-lane store here would write past the end of the block.
                for (int j = 0; j < valid; ++j)
                {
                    out0[j] += out[j];

                    if (ch1 != nullptr)
                        ch1[start + i + j] += out[j];
                }
            }
        }
    }

    phase = oscillatorPhase;
    envelope = env;
    frequencyHz = frequency;
    weight = glidedWeight;

    // Keeps a bad value from circulating into later blocks; the output already written stays as it
    // is.
    if (! stateIsFinite())
        reset();
}

bool OctaverState::stateIsFinite() const noexcept
{
    return std::isfinite (envelope) && std::isfinite (weight) && std::isfinite (frequencyHz) && std::isfinite (phase);
}
} // namespace zvvell::effects
