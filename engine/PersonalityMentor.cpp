#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
template <int numChannels>
float VellPersonalityProcessor::mixMentor (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    auto& s = scratch;
    const float T = k.T, W = k.W;
    const auto n = static_cast<std::size_t> (numSamples);

    // The leveller's target gain, set only while an onset is loud enough.
    for (std::size_t i = 0; i < n; ++i)
        s.perSampleA[i] = s.flags[i] != 0 ? std::clamp (std::pow (k.mentorTarget / s.perSampleA[i], 0.32f), 0.62f, 1.28f)
                                          : 1.0f;

    // Per sample, four at a time: q = min (0.42 r, 1) into perSampleC, 1 - 0.08 q into perSampleB
    // and (0.06 + 0.06 W) q into mono.
    const int lanes = personality::wholeLanes (numSamples);
    const auto splat = [] (float v) { return splatLanes (v); };

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const FloatLanes q = personality::minLanes (splat (0.42f) * loadLanes (&s.perSampleC[at]), splat (1.0f));
        storeLanes (&s.perSampleC[at], q);
        storeLanes (&s.perSampleB[at], splat (1.0f) - splat (0.08f) * q);
        storeLanes (&s.mono[at], splat (0.06f + 0.06f * W) * q);
    }

    // The leveller's gain and the low-pass of the highs, sample by sample; the output into shapedA,
    // the gain into shapedB.
    float gain[2] = { mentorGain[0], mentorGain[1] };
    float highLp[2] = { mentorHighLp[0], mentorHighLp[1] };
    const float edgeGain = 0.12f + 0.16f * T;

    for (std::size_t i = 0; i < n; ++i)
    {
        const float P = s.perSampleA[i], highScale = s.perSampleB[i], presence = s.mono[i];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float dr = s.dry[c][i], lo = s.low[c][i], hi = dr - lo;
            const float u = P < gain[c] ? k.mentorFast : k.mentorSlow;
            gain[c] = (1.0f - u) * P + u * gain[c];
            const float gn = gain[c];
            highLp[c] += (hi - highLp[c]) * k.mentorHigh;
            const float w = (1.0f + 0.72f * (gn - 1.0f)) * lo + highScale * gn * hi + edgeGain * (hi - highLp[c]) + presence * hi;
            s.shapedA[c][i] = dr + 0.86f * (w - dr);
            s.shapedB[c][i] = gn;
        }
    }

    mentorGain = { gain[0], gain[1] };
    mentorHighLp = { highLp[0], highLp[1] };

    // The activity value 0.9 |1 - gain| + 0.38 + 0.16 q into amax; the output limited.
    FloatLanes amaxLanes = splat (amax);

    for (std::size_t c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            const FloatLanes a = splat (0.9f) * personality::absLanes (splat (1.0f) - loadLanes (&s.shapedB[c][at])) + splat (0.38f)
                                 + splat (0.16f) * loadLanes (&s.perSampleC[at]);
            amaxLanes = personality::maxOfSamples (amaxLanes, a, i, numSamples);
        }

        personality::writeLimited (channel[c] + offset, s.shapedA[c].data(), numSamples);
    }

    amax = personality::maxOfLanes (amax, amaxLanes);

    return amax;
}

template float VellPersonalityProcessor::mixMentor<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixMentor<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
