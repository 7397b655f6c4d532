#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
// N.I.N.A.: the tilt toward balance and the learned profile. The per-sample tilt, the body curve
// and the final mix have no feedback and run four samples at a time; only the two low-passes of
// each channel run sample by sample, all four in one register.
template <int numChannels>
float VellPersonalityProcessor::mixNina (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    using namespace personality;

    auto& s = scratch;
    const float T = k.T, W = k.W, X = k.X;
    const auto n = static_cast<std::size_t> (numSamples);
    const int lanes = wholeLanes (numSamples);
    const auto splat = [] (float v) { return splatLanes (v); };
    const auto c1 = (std::size_t) numChannels - 1;

    // Per channel: body = lo - tanh (k lo) / k and hi = dry - lo, as (body 0, body 1, hi 0, hi 1)
    // per sample in lowPasses (the analysis is done with it); with one channel, channel 0 stands
    // in both.
    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        FloatLanes body[2], high[2];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const FloatLanes lo = loadLanes (&s.low[c][at]);
            body[c] = lo - tanhLanes (splat (k.ninaDrive) * lo) / splat (k.ninaDrive);
            high[c] = loadLanes (&s.dry[c][at]) - lo;
        }

        FloatLanes body1 = body[c1], high1 = high[c1];
        _MM_TRANSPOSE4_PS (body[0], body1, high[0], high1);
        s.lowPasses[at] = body[0];
        s.lowPasses[at + 1] = body1;
        s.lowPasses[at + 2] = high[0];
        s.lowPasses[at + 3] = high1;
    }

    // The two low-passes of each channel, sample by sample, on (body 0, body 1, hi 0, hi 1) in one
    // register: (body - bodyLp, hi - highLp) of both channels back into lowPasses. With them the
    // brightness and intensity followers, brightness into perSampleA and intensity into perSampleB.
    FloatLanes lowPass { ninaBodyLp[0], ninaBodyLp[1], ninaHighLp[0], ninaHighLp[1] };
    const FloatLanes lowPassGain { k.ninaBody, k.ninaBody, k.ninaHigh, k.ninaHigh };

    Followers followers (*this, k);

    const auto runLowPasses = [&] (auto aboveFloor) ZVVELL_INLINE_LAMBDA
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            if constexpr (decltype (aboveFloor)::value)
                followers.stepAboveFloor (i);
            else
                followers.step (i);

            s.perSampleA[i] = followers.bright;
            s.perSampleB[i] = followers.intens;
            const FloatLanes in = s.lowPasses[i];
            lowPass += (in - lowPass) * lowPassGain;
            s.lowPasses[i] = in - lowPass;
        }
    };

    if (k.levelAboveFloor)
        runLowPasses (std::true_type {});
    else
        runLowPasses (std::false_type {});

    followers.finish();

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

    const int last = numChannels - 1; // the second channel's state stands still with one channel
    ninaBodyLp = { lowPass[0], last > 0 ? lowPass[1] : ninaBodyLp[1] };
    ninaHighLp = { lowPass[2], last > 0 ? lowPass[3] : ninaHighLp[1] };

    // Two samples of both channels at a time:
    // z = lowScale lo + highScale hi + (body - bodyLp) brighten bodyGain + (hi - highLp) brighten highGain
    // with lowScale = darkLow darken + 0.9 + lowBase and highScale = 1 - darkHigh darken, then
    // w = z + (0.14 + 0.22 X) intensity (tanh (z g) / g - z) and out = dry + (w - dry) n, into pairC.
    const float darkLow = 0.22f + 0.24f * W, lowBase = 0.22f * W, darkHigh = 0.5f + 0.3f * T, bodyGain = 4.6f + 5.4f * T,
                highGain = 0.45f + 0.55f * T, driveMix = 0.14f + 0.22f * X, wet = k.ninaWet;

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const FloatLanes dry0 = loadLanes (&s.dry[0][at]), dry1 = loadLanes (&s.dry[c1][at]);
        const FloatLanes low0 = loadLanes (&s.low[0][at]), low1 = loadLanes (&s.low[c1][at]);
        const FloatLanes darken = loadLanes (&s.perSampleA[at]), brighten = loadLanes (&s.perSampleC[at]);
        const FloatLanes gain = loadLanes (&s.mono[at]), intens = loadLanes (&s.perSampleB[at]);

        const FloatLanes dr[2] = { _mm_unpacklo_ps (dry0, dry1), _mm_unpackhi_ps (dry0, dry1) };
        const FloatLanes lows[2] = { _mm_unpacklo_ps (low0, low1), _mm_unpackhi_ps (low0, low1) };
        const FloatLanes dk[2] = { firstPairs (darken), secondPairs (darken) };
        const FloatLanes br[2] = { firstPairs (brighten), secondPairs (brighten) };
        const FloatLanes gi[2] = { firstPairs (gain), secondPairs (gain) };
        const FloatLanes in[2] = { firstPairs (intens), secondPairs (intens) };
        FloatLanes out[2];

        for (std::size_t h = 0; h < 2; ++h)
        {
            // The body's and the highs' passed parts of the two samples, channels side by side.
            const FloatLanes first = s.lowPasses[at + 2 * h], second = s.lowPasses[at + 2 * h + 1];
            const FloatLanes bodyPassed = _mm_movelh_ps (first, second), highPassed = _mm_movehl_ps (second, first);

            const FloatLanes lo = lows[h], hi = dr[h] - lo;
            const FloatLanes lowScale = splat (darkLow) * dk[h] + splat (0.9f) + splat (lowBase);
            const FloatLanes highScale = splat (1.0f) - splat (darkHigh) * dk[h];
            const FloatLanes z = lowScale * lo + highScale * hi + bodyPassed * br[h] * splat (bodyGain) + highPassed * br[h] * splat (highGain);
            const FloatLanes w = z + splat (driveMix) * in[h] * (tanhLanes (z * gi[h]) / gi[h] - z);
            out[h] = dr[h] + (w - dr[h]) * splat (wet);
        }

        storeLanes (&s.pairC[2 * at], out[0]);
        storeLanes (&s.pairC[2 * at + floatLaneCount], out[1]);
    }

    for (int c = 0; c < numChannels; ++c)
        writeLimitedFromPairs (channel[c] + offset, s.pairC.data(), c, numSamples);

    return amax;
}

template float VellPersonalityProcessor::mixNina<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixNina<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
