#include "engine/InputConditioning.h"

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

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = input[i];

        float y = 0.992f * prevOutput + x - prevInput;
        prevOutput = y;
        prevInput = x;

        envelope = std::max (0.9985f * envelope, std::abs (y));

        if (! (envelope > settings.gateThreshold))
            y *= 0.12f;

        float s = fastTanh (drive * y);
        const float magnitude = std::abs (s);

        if (magnitude > knee)
            s = std::copysign (knee + (magnitude - knee) * slopeAboveKnee, s);

        const float out = (settings.attackKeep * y + shapedWeight * s) * makeUp;
        outLeft[i] = out;

        if (outRight != nullptr)
            outRight[i] = out;
    }

    if (! (std::isfinite (prevInput) && std::isfinite (prevOutput) && std::isfinite (envelope)))
        prevInput = prevOutput = envelope = 0.0f;

    state.dcPrevInput = prevInput;
    state.dcPrevOutput = prevOutput;
    state.gateEnvelope = envelope;
}
} // namespace zvvell::effects
