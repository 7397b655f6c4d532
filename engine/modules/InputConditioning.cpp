#include "engine/modules/InputConditioning.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

#include <algorithm>
#include <cmath>

namespace zvvell::effects
{
float decibelsToGainWithFloor (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}

bool inputSamplesUsable (const float* samples, int numSamples) noexcept
{
    // Four lanes at a time: a lane's comparison is false for a sample beyond the limit and for a
    // NaN (an infinity is beyond the limit).
    const FloatLanes limit = splatLanes (inputSampleLimit);
    const FloatLanes signBit = splatLanes (-0.0f);
    IntLanes usable = { -1, -1, -1, -1 };
    const int whole = numSamples - numSamples % floatLaneCount;

    for (int i = 0; i < whole; i += floatLaneCount)
        usable &= (IntLanes) (_mm_andnot_ps (signBit, loadLanes (samples + i)) <= limit);

    bool result = (usable[0] & usable[1] & usable[2] & usable[3]) != 0;

    for (int i = whole; i < numSamples; ++i)
        result = result && std::abs (samples[i]) <= inputSampleLimit;

    return result;
}

ConditioningSettings ConditioningSettings::fromParameters (float gateDb, float grit, float power, float attackKeep) noexcept
{
    ConditioningSettings s;
    s.gateThreshold = decibelsToGainWithFloor (gateDb);
    s.grit = grit;
    s.power = power;
    s.attackKeep = attackKeep;
    return s;
}

void conditionBlock (const float* input, float* outLeft, float* outRight, int numSamples,
                     const ConditioningSettings& settings, ConditioningState& state) noexcept
{
    const float drive = 1.0f + 3.5f * settings.grit;
    const float shapedWeight = 1.0f - 0.45f * settings.attackKeep;
    const float makeUp = 0.82f + 0.28f * settings.power;

    constexpr float knee = 0.22f;
    constexpr float slopeAboveKnee = 0.32f;

    float prevInput = state.dcPrevInput;
    float prevOutput = state.dcPrevOutput;
    float envelope = state.gateEnvelope;

    // In chunks: first the recursive part (the DC blocker and the gate) sample by sample, then the
    // shaper four samples at a time. Per sample this is
    //     s = tanh (drive y); if |s| > knee: s = sign (s) (knee + (|s| - knee) slope)
    //     out = (attackKeep y + shapedWeight s) makeUp
    // with tanhLanes in place of fastTanh (the two agree within 4e-7).
    constexpr int chunkSize = 64;
    alignas (16) float gated[chunkSize];

    const FloatLanes driveLanes = splatLanes (drive);
    const FloatLanes kneeLanes = splatLanes (knee);
    const FloatLanes slopeLanes = splatLanes (slopeAboveKnee);
    const FloatLanes keepLanes = splatLanes (settings.attackKeep);
    const FloatLanes weightLanes = splatLanes (shapedWeight);
    const FloatLanes makeUpLanes = splatLanes (makeUp);
    const FloatLanes signBit = splatLanes (-0.0f);

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = std::min (chunkSize, numSamples - start);

        for (int i = 0; i < count; ++i)
        {
            const float x = input[start + i];

            float y = 0.992f * prevOutput + x - prevInput;
            prevOutput = y;
            prevInput = x;

            envelope = std::max (0.9985f * envelope, std::abs (y));

            if (! (envelope > settings.gateThreshold))
                y *= 0.12f;

            gated[i] = y;
        }

        const int whole = count - count % floatLaneCount;

        for (int i = 0; i < whole; i += floatLaneCount)
        {
            const FloatLanes y = loadLanes (gated + i);
            FloatLanes s = tanhLanes (driveLanes * y);
            const FloatLanes magnitude = _mm_andnot_ps (signBit, s);
            const FloatLanes above = _mm_cmpgt_ps (magnitude, kneeLanes);
            const FloatLanes bent = _mm_or_ps (_mm_and_ps (signBit, s), kneeLanes + (magnitude - kneeLanes) * slopeLanes);
            s = _mm_or_ps (_mm_and_ps (above, bent), _mm_andnot_ps (above, s));

            const FloatLanes out = (keepLanes * y + weightLanes * s) * makeUpLanes;
            storeLanes (outLeft + start + i, out);

            if (outRight != nullptr)
                storeLanes (outRight + start + i, out);
        }

        // The last samples of the chunk, padded to a whole register.
        if (whole < count)
        {
            alignas (16) float tail[floatLaneCount] {}, shaped[floatLaneCount];
            std::copy (gated + whole, gated + count, tail);
            storeLanes (shaped, tanhLanes (driveLanes * loadLanes (tail)));

            for (int i = whole; i < count; ++i)
            {
                const float y = gated[i];
                float s = shaped[i - whole];
                const float magnitude = std::abs (s);

                if (magnitude > knee)
                    s = std::copysign (knee + (magnitude - knee) * slopeAboveKnee, s);

                const float out = (settings.attackKeep * y + shapedWeight * s) * makeUp;
                outLeft[start + i] = out;

                if (outRight != nullptr)
                    outRight[start + i] = out;
            }
        }
    }

    if (! (std::isfinite (prevInput) && std::isfinite (prevOutput) && std::isfinite (envelope)))
        prevInput = prevOutput = envelope = 0.0f;

    state.dcPrevInput = prevInput;
    state.dcPrevOutput = prevOutput;
    state.gateEnvelope = envelope;
}
} // namespace zvvell::effects
