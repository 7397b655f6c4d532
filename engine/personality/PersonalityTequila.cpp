#include "engine/personality/PersonalityBlock.h"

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

    // Per channel, four samples at a time: s = the biased, level-normalised saturation into pairA,
    // and the dry input, the lows and the lows' term (1.14 + 0.28 W) lo into pairB, pairC and pairD,
    // the channels side by side.
    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        FloatLanes sv[2], dry[2], low[2];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            dry[c] = loadLanes (&s.dry[c][at]);
            low[c] = loadLanes (&s.low[c][at]);
            sv[c] = splat (k.tqScale) * (tanhLanes (splat (k.tqDrive) * dry[c] + splat (k.tqBias)) - splat (k.tqT0));
        }

        const auto c1 = (std::size_t) numChannels - 1;
        storeInterleaved (&s.pairA[2 * at], sv[0], sv[c1]);
        storeInterleaved (&s.pairB[2 * at], dry[0], dry[c1]);
        storeInterleaved (&s.pairC[2 * at], low[0], low[c1]);
        storeInterleaved (&s.pairD[2 * at], splat (1.14f + 0.28f * W) * low[0], splat (1.14f + 0.28f * W) * low[c1]);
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

    // Sample by sample with the channels side by side: the transient smoother
    // transient += (s - transient) (1 - decay), the tone low-pass tone += (0.2 transient + 0.8 s
    // - tone) g, w = ((tone - lo) toneScale + lows' term + 0.055 transient) level,
    // y = dry + (w - dry) mix and the DC blocker blocked = y - y' + c blocked', into pairA; and the
    // brightness and intensity followers.
    FloatLanes transient { tequilaTransient[0], tequilaTransient[1], 0.0f, 0.0f };
    FloatLanes tone { tequilaTone[0], tequilaTone[1], 0.0f, 0.0f };
    FloatLanes dcIn { dcInput[0], dcInput[1], 0.0f, 0.0f };
    FloatLanes dcOut { dcOutput[0], dcOutput[1], 0.0f, 0.0f };
    const FloatLanes transientStep = splat (1.0f - k.tqTransient), toneGain = splat (k.tqTone), dcGain = splat (k.tqDc),
                     mix = splat (k.tqMix);
    Followers followers (*this, k);

    for (std::size_t i = 0; i < n; ++i)
    {
        followers.step (i);
        const FloatLanes sv = loadPair (&s.pairA[2 * i]), dr = loadPair (&s.pairB[2 * i]), lo = loadPair (&s.pairC[2 * i]);
        transient += (sv - transient) * transientStep;
        tone += (splat (0.2f) * transient + splat (0.8f) * sv - tone) * toneGain;
        const FloatLanes w = ((tone - lo) * splat (s.perSampleA[i]) + loadPair (&s.pairD[2 * i]) + splat (0.055f) * transient)
                             * splat (s.perSampleB[i]);
        const FloatLanes y = dr + (w - dr) * mix;
        const FloatLanes blocked = y - dcIn + dcGain * dcOut;
        dcIn = y;
        dcOut = blocked;
        storePair (&s.pairA[2 * i], blocked);
    }

    followers.finish();

    for (int c = 0; c < numChannels; ++c)
        writeLimitedFromPairs (channel[c] + offset, s.pairA.data(), c, numSamples);

    const int last = numChannels - 1; // the second channel's state stands still with one channel
    tequilaTransient = { transient[0], last > 0 ? transient[1] : tequilaTransient[1] };
    tequilaTone = { tone[0], last > 0 ? tone[1] : tequilaTone[1] };
    dcInput = { dcIn[0], last > 0 ? dcIn[1] : dcInput[1] };
    dcOutput = { dcOut[0], last > 0 ? dcOut[1] : dcOutput[1] };

    return amax;
}

template float VellPersonalityProcessor::mixTequila<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixTequila<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
