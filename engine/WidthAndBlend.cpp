/*
 * Works in place on one block at a time. The width stage splits left/right into mid and side and
 * scales the side by one factor per block; the blend is a linear crossfade with a gain. Only the
 * width stage has memory, two filter states the caller must pass back for the next block.
 */
#include "engine/WidthAndBlend.h"

#include "engine/LaneMath.h"
#include "engine/ModuleMath.h"

#include <cmath>

namespace zvvell::effects
{
namespace
{
// The order is the engine index callers pass as a plain int.
enum EngineIndex
{
    tequila,
    aiMentor,
    joker,
    futureAdviser,
    nina
};
} // namespace

// At motion and space 0.5, tequila gives 0.28 + 0.11 + 0.10 = 0.49 (narrower).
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
    // Must match widthFactor's cases: an engine listed only here would get factor 0 and turn mono.
    return engine == tequila || engine == aiMentor || engine == futureAdviser || engine == nina;
}

void applyStereoWidth (float* left, float* right, int numSamples, int engine, float motion, float space,
                       double sampleRate, std::array<float, 2>& sideState) noexcept
{
    if (! engineHasWidthStage (engine))
        return;

    const float step = 1.0f - poleCoefficient (220.0, moduleRate (sampleRate));
    const float w = widthFactor (engine, motion, space);
    const bool highPassedSide = engine == futureAdviser;

    float s0 = sideState[0];
    float s1 = sideState[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f;

        // Each state follows the lows of its input; subtracting it leaves the highs.
        s0 += (side - s0) * step;
        const float h1 = side - s0;
        s1 += (h1 - s1) * step;
        const float h2 = h1 - s1;

        const float scaled = w * (highPassedSide ? h2 : side);
        // Left plus right stays twice the mid, whatever the width.
        left[i] = mid + scaled;
        right[i] = mid - scaled;
    }

    // The states feed back into themselves, so a NaN would otherwise persist into every later
    // block.
    if (! (std::isfinite (s0) && std::isfinite (s1)))
        s0 = s1 = 0.0f;

    sideState[0] = s0;
    sideState[1] = s1;
}

void applyBlend (float* out, const float* dry, int numSamples, float blend, float engineTrim) noexcept
{
    // With engineTrim 0.8 and blend 0.5 this is 0.9; at blend 0 it is 1.
    const float trim = 1.0f + (engineTrim - 1.0f) * blend;

    // Four samples at a time with the same operations in each lane, so every sample is the
    // plain loop's to the bit.
    const FloatLanes blendLanes = splatLanes (blend), trimLanes = splatLanes (trim);
    // For 10 samples this is 8, leaving two to the last loop.
    const int whole = numSamples - numSamples % floatLaneCount;

    for (int i = 0; i < whole; i += floatLaneCount)
    {
        const FloatLanes d = loadLanes (dry + i);
        storeLanes (out + i, (d + blendLanes * (loadLanes (out + i) - d)) * trimLanes);
    }

    for (int i = whole; i < numSamples; ++i)
        out[i] = (dry[i] + blend * (out[i] - dry[i])) * trim;
}
} // namespace zvvell::effects
