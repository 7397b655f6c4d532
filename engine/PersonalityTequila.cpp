#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
template <int numChannels>
float VellPersonalityProcessor::mixTequila (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    using namespace personality;

    auto& s = scratch;
    const float W = k.W;
    const auto n = static_cast<std::size_t> (numSamples);
    const int lanes = wholeLanes (numSamples);
    const auto splat = [] (float v) { return splatLanes (v); };

    // Per channel, four samples at a time: s = the biased, level-normalised saturation into
    // shapedA, 0.8 s into shapedB and the lows' term (1.14 + 0.28 W) lo into shapedC.
    for (std::size_t c = 0; c < numChannels; ++c)
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            const FloatLanes sv = splat (k.tqScale) * (tanhLanes (splat (k.tqDrive) * loadLanes (&s.dry[c][at]) + splat (k.tqBias)) - splat (k.tqT0));
            storeLanes (&s.shapedA[c][at], sv);
            storeLanes (&s.shapedB[c][at], splat (0.8f) * sv);
            storeLanes (&s.shapedC[c][at], splat (1.14f + 0.28f * W) * loadLanes (&s.low[c][at]));
        }

    // Per sample, from the slow envelope: e = min ((4.8 + 10 T) slow, 1) (0 when negative), then
    // 0.82 - 0.23 e into perSampleA, 1 - (0.1 + 0.1 T) e into perSampleB and the activity value
    // m (0.62 + 0.38 e) into amax.
    FloatLanes amaxLanes = splat (amax);

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const FloatLanes e = maxLanes (minLanes (splat (k.tqEScale) * loadLanes (&s.perSampleA[at]), splat (1.0f)), splat (0.0f));
        storeLanes (&s.perSampleA[at], splat (0.82f) - splat (0.23f) * e);
        storeLanes (&s.perSampleB[at], splat (1.0f) - splat (0.1f + 0.1f * k.T) * e);
        amaxLanes = maxOfSamples (amaxLanes, splat (k.tqMix) * (splat (0.62f) + splat (0.38f) * e), i, numSamples);
    }

    amax = maxOfLanes (amax, amaxLanes);

    // The transient smoother, the tone low-pass and the DC blocker, sample by sample; the blocked
    // output into shapedB.
    float transient[2] = { tequilaTransient[0], tequilaTransient[1] };
    float tone[2] = { tequilaTone[0], tequilaTone[1] };
    float dcIn[2] = { dcInput[0], dcInput[1] };
    float dcOut[2] = { dcOutput[0], dcOutput[1] };
    const float transientStep = 1.0f - k.tqTransient;

    for (std::size_t i = 0; i < n; ++i)
    {
        const float toneScale = s.perSampleA[i], level = s.perSampleB[i];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float dr = s.dry[c][i], lo = s.low[c][i], sv = s.shapedA[c][i];
            transient[c] += (sv - transient[c]) * transientStep;
            tone[c] += (0.2f * transient[c] + s.shapedB[c][i] - tone[c]) * k.tqTone;
            const float w = ((tone[c] - lo) * toneScale + s.shapedC[c][i] + 0.055f * transient[c]) * level;
            const float y = dr + (w - dr) * k.tqMix;

            const float blocked = y - dcIn[c] + k.tqDc * dcOut[c];
            dcIn[c] = y;
            dcOut[c] = blocked;
            s.shapedB[c][i] = blocked;
        }
    }

    for (std::size_t c = 0; c < numChannels; ++c)
        writeLimited (channel[c] + offset, s.shapedB[c].data(), numSamples);

    tequilaTransient = { transient[0], transient[1] };
    tequilaTone = { tone[0], tone[1] };
    dcInput = { dcIn[0], dcIn[1] };
    dcOutput = { dcOut[0], dcOut[1] };

    return amax;
}

template float VellPersonalityProcessor::mixTequila<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixTequila<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
