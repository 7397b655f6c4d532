#include "engine/InputConditioning.h"

#include "engine/LaneMath.h"
#include "engine/ModuleMath.h"

#include <algorithm>
#include <cmath>

namespace zvvell::effects
{
float decibelsToGainWithFloor (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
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

namespace
{
struct ShaperLanes
{
    FloatLanes drive, knee, slope, keep, weight, makeUp;
};

// The shaper and the mix of four gated samples y. Per sample this is
//     s = tanh (drive y); if |s| > knee: s = sign (s) (knee + (|s| - knee) slope)
//     out = (attackKeep y + shapedWeight s) makeUp
// with tanhLanes in place of fastTanh (the two agree within 4e-7).
inline FloatLanes shapeLanes (const ShaperLanes& p, FloatLanes y) noexcept
{
    const FloatLanes signBit = splatLanes (-0.0f);
    FloatLanes s = tanhLanes (p.drive * y);
    const FloatLanes magnitude = _mm_andnot_ps (signBit, s);
    const FloatLanes above = _mm_cmpgt_ps (magnitude, p.knee);
    const FloatLanes bent = _mm_or_ps (_mm_and_ps (signBit, s), p.knee + (magnitude - p.knee) * p.slope);
    s = _mm_or_ps (_mm_and_ps (above, bent), _mm_andnot_ps (above, s));
    return (p.keep * y + p.weight * s) * p.makeUp;
}
} // namespace

void conditionBlock (const float* input, float* outLeft, float* outRight, int numSamples,
                     const ConditioningSettings& settings, ConditioningState& state) noexcept
{
    constexpr float knee = 0.22f;
    constexpr float slopeAboveKnee = 0.32f;

    ShaperLanes shaper;
    shaper.drive = splatLanes (1.0f + 3.5f * settings.grit);
    shaper.knee = splatLanes (knee);
    shaper.slope = splatLanes (slopeAboveKnee);
    shaper.keep = splatLanes (settings.attackKeep);
    shaper.weight = splatLanes (1.0f - 0.45f * settings.attackKeep);
    shaper.makeUp = splatLanes (0.82f + 0.28f * settings.power);

    float prevInput = state.dcPrevInput;
    float prevOutput = state.dcPrevOutput;
    float envelope = state.gateEnvelope;

    // Four samples at a time: the DC blocker and the gate (each step depends on the one before)
    // sample by sample, then the shaper on the four at once. Groups follow one another with
    // nothing in between, so the processor overlaps one group's shaper with the next group's
    // recursive steps. A short last group is padded with zeros.
    const auto conditionGroup = [&] (int start, int count)
    {
        alignas (16) float gated[floatLaneCount] {}, out[floatLaneCount];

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

        storeLanes (out, shapeLanes (shaper, loadLanes (gated)));
        std::copy (out, out + count, outLeft + start);

        if (outRight != nullptr)
            std::copy (out, out + count, outRight + start);
    };

    const int whole = numSamples - numSamples % floatLaneCount;

    for (int start = 0; start < whole; start += floatLaneCount)
        conditionGroup (start, floatLaneCount);

    if (whole < numSamples)
        conditionGroup (whole, numSamples - whole);

    if (! (std::isfinite (prevInput) && std::isfinite (prevOutput) && std::isfinite (envelope)))
        prevInput = prevOutput = envelope = 0.0f;

    state.dcPrevInput = prevInput;
    state.dcPrevOutput = prevOutput;
    state.gateEnvelope = envelope;
}
} // namespace zvvell::effects
