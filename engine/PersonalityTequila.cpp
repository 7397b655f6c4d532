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

    // Per channel, four samples at a time: s = the biased, level-normalised saturation into pairA
    // (the channels side by side) and the lows' term (1.14 + 0.28 W) lo into shapedC.
    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        FloatLanes sv[2];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            sv[c] = splat (k.tqScale) * (tanhLanes (splat (k.tqDrive) * loadLanes (&s.dry[c][at]) + splat (k.tqBias)) - splat (k.tqT0));
            storeLanes (&s.shapedC[c][at], splat (1.14f + 0.28f * W) * loadLanes (&s.low[c][at]));
        }

        storeInterleaved (&s.pairA[2 * at], sv[0], sv[numChannels - 1]);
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

    // The transient smoother and the tone low-pass, sample by sample with the channels side by
    // side: transient += (s - transient) (1 - decay), tone += (0.2 transient + 0.8 s - tone) g, into
    // pairB and pairC; and the brightness and intensity followers.
    FloatLanes transient { tequilaTransient[0], tequilaTransient[1], 0.0f, 0.0f };
    FloatLanes tone { tequilaTone[0], tequilaTone[1], 0.0f, 0.0f };
    const FloatLanes transientStep = splat (1.0f - k.tqTransient), toneGain = splat (k.tqTone);

    Followers followers (*this, k);

    for (std::size_t i = 0; i < n; ++i)
    {
        followers.step (i);
        const FloatLanes sv = loadPair (&s.pairA[2 * i]);
        transient += (sv - transient) * transientStep;
        tone += (splat (0.2f) * transient + splat (0.8f) * sv - tone) * toneGain;
        storePair (&s.pairB[2 * i], transient);
        storePair (&s.pairC[2 * i], tone);
    }

    followers.finish();

    // Two samples of both channels at a time: w = ((tone - lo) toneScale + lows' term
    // + 0.055 transient) level and y = dry + (w - dry) mix, into pairA.
    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const auto c1 = (std::size_t) numChannels - 1;
        const FloatLanes dry0 = loadLanes (&s.dry[0][at]), dry1 = loadLanes (&s.dry[c1][at]);
        const FloatLanes low0 = loadLanes (&s.low[0][at]), low1 = loadLanes (&s.low[c1][at]);
        const FloatLanes term0 = loadLanes (&s.shapedC[0][at]), term1 = loadLanes (&s.shapedC[c1][at]);
        const FloatLanes toneScale = loadLanes (&s.perSampleA[at]), level = loadLanes (&s.perSampleB[at]);

        const FloatLanes dr[2] = { _mm_unpacklo_ps (dry0, dry1), _mm_unpackhi_ps (dry0, dry1) };
        const FloatLanes lo[2] = { _mm_unpacklo_ps (low0, low1), _mm_unpackhi_ps (low0, low1) };
        const FloatLanes term[2] = { _mm_unpacklo_ps (term0, term1), _mm_unpackhi_ps (term0, term1) };
        const FloatLanes scale[2] = { firstPairs (toneScale), secondPairs (toneScale) };
        const FloatLanes lv[2] = { firstPairs (level), secondPairs (level) };

        for (std::size_t h = 0; h < 2; ++h)
        {
            float* const pairs = &s.pairA[2 * at + floatLaneCount * h];
            const FloatLanes tr = loadLanes (&s.pairB[2 * at + floatLaneCount * h]), tn = loadLanes (&s.pairC[2 * at + floatLaneCount * h]);
            const FloatLanes w = ((tn - lo[h]) * scale[h] + term[h] + splat (0.055f) * tr) * lv[h];
            storeLanes (pairs, dr[h] + (w - dr[h]) * splat (k.tqMix));
        }
    }

    // The DC blocker, sample by sample with the channels side by side: blocked = y - y' + c blocked',
    // into pairB.
    FloatLanes dcIn { dcInput[0], dcInput[1], 0.0f, 0.0f };
    FloatLanes dcOut { dcOutput[0], dcOutput[1], 0.0f, 0.0f };
    const FloatLanes dcGain = splat (k.tqDc);

    for (std::size_t i = 0; i < n; ++i)
    {
        const FloatLanes y = loadPair (&s.pairA[2 * i]);
        const FloatLanes blocked = y - dcIn + dcGain * dcOut;
        dcIn = y;
        dcOut = blocked;
        storePair (&s.pairB[2 * i], blocked);
    }

    for (int c = 0; c < numChannels; ++c)
        writeLimitedFromPairs (channel[c] + offset, s.pairB.data(), c, numSamples);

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
