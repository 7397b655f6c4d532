#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
using personality::limitOutput;

template <int numChannels>
float VellPersonalityProcessor::mixJoker (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    auto& s = scratch;
    const float T = k.T, W = k.W, X = k.X;
    const auto n = static_cast<std::size_t> (numSamples);

    const int lanes = personality::wholeLanes (numSamples);

    // The saturated highs and the curves of gestures 0 (shapedB) and 2 (shapedC), for every sample
    // whichever gesture plays.
    for (std::size_t c = 0; c < numChannels; ++c)
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            const FloatLanes shaped = tanhLanes (splatLanes (k.jkDrive) * (loadLanes (&s.dry[c][at]) - loadLanes (&s.low[c][at])));
            const FloatLanes sat = splatLanes (k.jkSatScale) * shaped;
            storeLanes (&s.shapedA[c][at], shaped);
            storeLanes (&s.shapedB[c][at], tanhLanes (splatLanes (4.2f) * (sat + splatLanes (1.8f) * sat * personality::absLanes (sat))));
            storeLanes (&s.shapedC[c][at], _mm_sqrt_ps (personality::absLanes (sat) + splatLanes (0.00000001f)));
        }

    int hold[2] = { holdCounter[0], holdCounter[1] };
    float held[2] = { jokerHeld[0], jokerHeld[1] };

    for (std::size_t i = 0; i < n; ++i)
    {
        const int kind = s.flags[i] & 3;

        if ((s.flags[i] & 4) != 0)
            hold[0] = hold[1] = 0;

        float ramp = (s.perSampleA[i] - k.rampStart) / k.rampLength;
        float p = 0.18f;

        if (ramp < 0.0f)
            ramp = 0.0f;
        else
        {
            ramp = std::min (ramp, 1.0f);
            p = 0.18f + 0.82f * ramp;
        }

        const float mixAmt = k.jkMixBase * p;
        const float o = s.perSampleC[i];
        const float depth = k.jkDepthBase * ramp * (0.48f + 0.52f * s.perSampleB[i]);
        const float a = 0.6f * depth + mixAmt;

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float lo = s.low[c][i], hi = s.dry[c][i] - lo;
            const float sat = k.jkSatScale * s.shapedA[c][i];
            float G;

            switch (kind)
            {
                case 0: G = 0.2f * s.shapedB[c][i]; break;
                case 1: G = (0.46f + 0.34f * o) * sat; break;
                case 2: G = (0.72f + 0.28f * o) * personality::sign (sat) * 0.24f * s.shapedC[c][i]; break;
                default:
                    if (hold[c] < 1)
                    {
                        held[c] = sat;
                        hold[c] = k.holdLength;
                    }
                    G = (0.58f + 0.42f * o) * held[c] + 0.2f * sat;
                    break;
            }

            const float mixed = hi + (sat - hi) * mixAmt;
            const float y = (1.0f + 0.13f * W) * lo + mixed + (G - mixed) * depth;
            channel[c][(std::size_t) offset + i] = limitOutput (y);
            amax = std::max (amax, a);
        }

        for (auto& h : hold)
            if (h > 0)
                --h;
    }

    holdCounter = { hold[0], hold[1] };
    jokerHeld = { held[0], held[1] };

    return amax;
}

template float VellPersonalityProcessor::mixJoker<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixJoker<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
