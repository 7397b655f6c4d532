#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
using personality::limitOutput;

template <int numChannels>
float VellPersonalityProcessor::mixTequila (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    auto& s = scratch;
    const float T = k.T, W = k.W, X = k.X;
    const auto n = static_cast<std::size_t> (numSamples);

    const int lanes = personality::wholeLanes (numSamples);

    for (std::size_t c = 0; c < numChannels; ++c)
        for (int i = 0; i < lanes; i += floatLaneCount)
            storeLanes (&s.shapedA[c][(size_t) i], tanhLanes (splatLanes (k.tqDrive) * loadLanes (&s.dry[c][(size_t) i]) + splatLanes (k.tqBias)));

    float transient[2] = { tequilaTransient[0], tequilaTransient[1] };
    float tone[2] = { tequilaTone[0], tequilaTone[1] };
    float dcIn[2] = { dcInput[0], dcInput[1] };
    float dcOut[2] = { dcOutput[0], dcOutput[1] };

    for (std::size_t i = 0; i < n; ++i)
    {
        const float e = std::max (std::min (k.tqEScale * s.perSampleA[i], 1.0f), 0.0f);
        const float a = k.tqMix * (0.62f + 0.38f * e);

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float dr = s.dry[c][i], lo = s.low[c][i];
            const float sv = k.tqScale * (s.shapedA[c][i] - k.tqT0);
            transient[c] += (sv - transient[c]) * (1.0f - k.tqTransient);
            tone[c] += (0.2f * transient[c] + 0.8f * sv - tone[c]) * k.tqTone;
            const float w = ((tone[c] - lo) * (0.82f - 0.23f * e) + (1.14f + 0.28f * W) * lo + 0.055f * transient[c])
                            * (1.0f - (0.1f + 0.1f * T) * e);
            const float y = dr + (w - dr) * k.tqMix;

            const float blocked = y - dcIn[c] + k.tqDc * dcOut[c];
            dcIn[c] = y;
            dcOut[c] = blocked;
            channel[c][(std::size_t) offset + i] = limitOutput (blocked);
            amax = std::max (amax, a);
        }
    }

    tequilaTransient = { transient[0], transient[1] };
    tequilaTone = { tone[0], tone[1] };
    dcInput = { dcIn[0], dcIn[1] };
    dcOutput = { dcOut[0], dcOut[1] };

    return amax;
}

template float VellPersonalityProcessor::mixTequila<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixTequila<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
