/*
 * Scales the side of a stereo pair by a factor chosen per engine, then mixes the result with a dry
 * copy and applies a gain. A width run copies the caller's two filter states in, advances them per
 * sample and writes them back at the end, so the filters continue across blocks. The stepwise
 * class uses the same formulas and needs finish() after its last sample.
 */
#include "engine/modules/WidthAndBlend.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

#include <cmath>

namespace zvvell::effects
{
namespace
{
// Same order as params::engineChoices; joker keeps its place so that the last two stay 3 and 4.
enum EngineIndex
{
    tequila,
    aiMentor,
    joker,
    futureAdviser,
    nina
};
} // namespace

// With motion 0.25 and space 0.2, futureAdviser gets 1.18 + 0.08 + 0.09 = 1.35.
float widthFactor (int engine, float motion, float space) noexcept
{
    switch (engine)
    {
        case tequila:       return 0.28f + 0.22f * motion + 0.20f * space;
        case aiMentor:      return 0.54f + 0.18f * space;
        case futureAdviser: return 1.18f + 0.32f * motion + 0.45f * space;
        case nina:          return 0.78f + 0.18f * motion + 0.18f * space;
        default:            return 0.0f;
    }
}

bool engineHasWidthStage (int engine) noexcept
{
    return engine == tequila || engine == aiMentor || engine == futureAdviser || engine == nina;
}

// The member active is declared before step, so it is already set when step's initialiser reads
// it.
WidthStage::WidthStage (int engine, float motion, float space, double sampleRate, const std::array<float, 2>& sideState) noexcept
    : active (engineHasWidthStage (engine)),
      highPassedSide (engine == futureAdviser),
      step (active ? 1.0f - poleCoefficient (220.0, moduleRate (sampleRate)) : 0.0f),
      w (widthFactor (engine, motion, space)),
      s0 (sideState[0]),
      s1 (sideState[1])
{
}

void WidthStage::storeState (std::array<float, 2>& sideState) const noexcept
{
    // s1 is fed from s0, so one bad value clears both; kept, it would feed back into later blocks.
    const bool finite = std::isfinite (s0) && std::isfinite (s1);
    sideState[0] = finite ? s0 : 0.0f;
    sideState[1] = finite ? s1 : 0.0f;
}

void applyStereoWidth (float* left, float* right, int numSamples, int engine, float motion, float space,
                       double sampleRate, std::array<float, 2>& sideState) noexcept
{
    WidthStage width (engine, motion, space, sampleRate, sideState);

    if (! width.active)
        return;

    for (int i = 0; i < numSamples; ++i)
        width.apply (left[i], right[i]);

    width.storeState (sideState);
}

void applyBlend (float* out, const float* dry, int numSamples, float blend, float engineTrim) noexcept
{
    // The trim fades in with the blend: engineTrim 0.8 at blend 0.5 gives 0.9.
    const float trim = 1.0f + (engineTrim - 1.0f) * blend;

    // Four samples at a time with the same operations in each lane, so every sample is the
    // plain loop's to the bit.
    const FloatLanes blendLanes = splatLanes (blend), trimLanes = splatLanes (trim);
    // 10 samples give 8 in lanes and 2 in the loop below.
    const int whole = numSamples - numSamples % floatLaneCount;

    for (int i = 0; i < whole; i += floatLaneCount)
        storeLanes (out + i, blendedSample (loadLanes (out + i), loadLanes (dry + i), blendLanes, trimLanes));

    for (int i = whole; i < numSamples; ++i)
        out[i] = blendedSample (out[i], dry[i], blend, trim);
}
// Keeps the dry pointers and a reference to the state, so all three must outlive this object.
WidthAndBlendStep::WidthAndBlendStep (const float* dryL, const float* dryR, int engine, float motion, float space,
                                      double sampleRate, std::array<float, 2>& state, float blendAmount, float engineTrim) noexcept
    : dryLeft (dryL),
      dryRight (dryR),
      sideState (state),
      width (engine, motion, space, sampleRate, state),
      blend (blendAmount),
      trim (1.0f + (engineTrim - 1.0f) * blendAmount)
{
}

void WidthAndBlendStep::finish() noexcept
{
    if (width.active)
        width.storeState (sideState);
}
} // namespace zvvell::effects
