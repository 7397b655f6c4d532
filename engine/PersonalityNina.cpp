#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
// N.I.N.A.: the tilt toward balance and the learned profile. The per-sample tilt, the body curve
// and the final mix have no feedback and run four samples at a time; only the two low-passes of
// each channel run sample by sample.
template <int numChannels>
float VellPersonalityProcessor::mixNina (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    using namespace personality;

    auto& s = scratch;
    const float T = k.T, W = k.W, X = k.X;
    const auto n = static_cast<std::size_t> (numSamples);
    const int lanes = wholeLanes (numSamples);
    const auto splat = [] (float v) { return splatLanes (v); };

    // shapedA := body = lo - tanh (k lo) / k.
    for (std::size_t c = 0; c < numChannels; ++c)
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const FloatLanes lo = loadLanes (&s.low[c][(size_t) i]);
            storeLanes (&s.shapedA[c][(size_t) i], lo - tanhLanes (splat (k.ninaDrive) * lo) / splat (k.ninaDrive));
        }

    // From brightness (perSampleA) and intensity (perSampleB): darken into perSampleA, brighten into
    // perSampleC, g into mono; the activity value (0.16 intensity + base) n into amax.
    FloatLanes amaxLanes = splat (amax);

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const FloatLanes intens = loadLanes (&s.perSampleB[at]);
        const FloatLanes t = clampLanes (((splat (0.3f) - loadLanes (&s.perSampleA[at])) * splat (9.0f) + splat (k.profileOffset))
                                             * splat (0.82f + 0.66f * X),
                                         -0.82f, 0.82f);
        const FloatLanes base = splat (0.48f) + splat (0.72f) * absLanes (t);
        storeLanes (&s.perSampleA[at], maxLanes (-t, splat (0.0f)));
        storeLanes (&s.perSampleC[at], maxLanes (t, splat (0.0f)));
        storeLanes (&s.mono[at], splat (1.0f) + splat (0.7f + 0.8f * W) * intens);
        amaxLanes = maxOfSamples (amaxLanes, (splat (0.16f) * intens + base) * splat (k.ninaWet), i, numSamples);
    }

    amax = maxOfLanes (amax, amaxLanes);

    // The low-passes and z; shapedB holds z, shapedC z g.
    float bodyLp[2] = { ninaBodyLp[0], ninaBodyLp[1] };
    float highLp[2] = { ninaHighLp[0], ninaHighLp[1] };
    const float darkLow = 0.22f + 0.24f * W, lowBase = 0.22f * W, darkHigh = 0.5f + 0.3f * T, bodyGain = 4.6f + 5.4f * T,
                highGain = 0.45f + 0.55f * T;

    for (std::size_t i = 0; i < n; ++i)
    {
        const float darken = s.perSampleA[i], brighten = s.perSampleC[i], gi = s.mono[i];
        const float lowScale = darkLow * darken + 0.9f + lowBase;
        const float highScale = 1.0f - darkHigh * darken;

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float lo = s.low[c][i], hi = s.dry[c][i] - lo;
            const float body = s.shapedA[c][i];
            bodyLp[c] += (body - bodyLp[c]) * k.ninaBody;
            highLp[c] += (hi - highLp[c]) * k.ninaHigh;
            const float z = lowScale * lo + highScale * hi + (body - bodyLp[c]) * brighten * bodyGain + (hi - highLp[c]) * brighten * highGain;
            s.shapedB[c][i] = z;
            s.shapedC[c][i] = z * gi;
        }
    }

    ninaBodyLp = { bodyLp[0], bodyLp[1] };
    ninaHighLp = { highLp[0], highLp[1] };

    // w = z + (0.14 + 0.22 X) intensity (tanh (z g) / g - z); out = dry + (w - dry) n, into shapedB.
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        tanhInPlace (s.shapedC[c].data(), numSamples);

        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            const FloatLanes dr = loadLanes (&s.dry[c][at]), z = loadLanes (&s.shapedB[c][at]);
            const FloatLanes w = z + splat (0.14f + 0.22f * X) * loadLanes (&s.perSampleB[at]) * (loadLanes (&s.shapedC[c][at]) / loadLanes (&s.mono[at]) - z);
            storeLanes (&s.shapedB[c][at], dr + (w - dr) * splat (k.ninaWet));
        }

        writeLimited (channel[c] + offset, s.shapedB[c].data(), numSamples);
    }

    return amax;
}

template float VellPersonalityProcessor::mixNina<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixNina<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
