#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
using personality::limitOutput;

template <int numChannels>
float VellPersonalityProcessor::mixMentor (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    auto& s = scratch;
    const float T = k.T, W = k.W, X = k.X;
    const auto n = static_cast<std::size_t> (numSamples);

    // The leveller's target gain, set only while an onset is loud enough.
    for (std::size_t i = 0; i < n; ++i)
        s.perSampleA[i] = s.flags[i] != 0 ? std::clamp (std::pow (k.mentorTarget / s.perSampleA[i], 0.32f), 0.62f, 1.28f)
                                          : 1.0f;

    float gain[2] = { mentorGain[0], mentorGain[1] };
    float highLp[2] = { mentorHighLp[0], mentorHighLp[1] };

    for (std::size_t i = 0; i < n; ++i)
    {
        const float P = s.perSampleA[i];
        const float q = std::min (0.42f * s.perSampleC[i], 1.0f);

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float dr = s.dry[c][i], lo = s.low[c][i], hi = dr - lo;
            const float u = P < gain[c] ? k.mentorFast : k.mentorSlow;
            gain[c] = (1.0f - u) * P + u * gain[c];
            const float gn = gain[c];
            highLp[c] += (hi - highLp[c]) * k.mentorHigh;
            const float w = (1.0f + 0.72f * (gn - 1.0f)) * lo + (1.0f - 0.08f * q) * gn * hi
                            + (0.12f + 0.16f * T) * (hi - highLp[c]) + (0.06f + 0.06f * W) * q * hi;
            const float y = dr + 0.86f * (w - dr);
            const float a = 0.9f * std::abs (1.0f - gn) + 0.38f + 0.16f * q;
            channel[c][(std::size_t) offset + i] = limitOutput (y);
            amax = std::max (amax, a);
        }
    }

    mentorGain = { gain[0], gain[1] };
    mentorHighLp = { highLp[0], highLp[1] };

    return amax;
}

template float VellPersonalityProcessor::mixMentor<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixMentor<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
