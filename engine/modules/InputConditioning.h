#pragma once

// The conditioning of the bass in the modes "LIVE" and "HYBRID": a DC blocker, a peak-envelope gate
// that leaves 12 % of the signal when closed, and a soft shaper mixed with the unshaped signal.
namespace zvvell::effects
{
// Linear gain of a level in dB; a level at or below -100 dB is silence.
float decibelsToGainWithFloor (float decibels) noexcept;

// The largest magnitude a sample of the input may have once the Input gain has scaled it: 1000
// (+60 dBFS), far above anything an instrument can give even at the gain's +18 dB. A sample
// beyond it, or one that is not finite, can only come from a broken source.
inline constexpr float inputSampleLimit = 1000.0f;

// True when each of the first numSamples samples is finite and within +-inputSampleLimit.
bool inputSamplesUsable (const float* samples, int numSamples) noexcept;

// The conditioning's recursive state. It lives as long as the processor: a new prepareToPlay does
// not reset it.
struct ConditioningState
{
    float dcPrevInput = 0.0f;  // DC blocker: previous input sample
    float dcPrevOutput = 0.0f; // DC blocker: previous output sample, taken before the gate
    float gateEnvelope = 0.0f; // peak envelope that opens and closes the gate
};

// The block's settings, from the raw parameter values.
struct ConditioningSettings
{
    float gateThreshold = 0.0f; // linear peak level the envelope must exceed to open the gate
    float grit = 0.0f;          // "grit", 0..1
    float power = 0.0f;         // "power", 0..1
    float attackKeep = 0.0f;    // "attackkeep", 0..1

    static ConditioningSettings fromParameters (float gateDb, float grit, float power, float attackKeep) noexcept;
};

// Conditions numSamples samples of `input` and writes the result to `outLeft` and, when it is not
// null, the same values to `outRight` (dual mono). The outputs may alias the input. A state that
// has become non-finite by the end of the block is reset to zero, so one bad sample cannot
// silence every later block.
void conditionBlock (const float* input, float* outLeft, float* outRight, int numSamples,
                     const ConditioningSettings& settings, ConditioningState& state) noexcept;
} // namespace zvvell::effects
