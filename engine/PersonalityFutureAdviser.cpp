/*
 * Mixes one chunk from the dry signal, the lows and the per-sample values that analyseChunk leaves
 * in the scratch, so that call must come first for the same chunk. Shaping without feedback runs
 * in lanes. The low-passes then run sample by sample, because each step needs the previous state,
 * which is carried between chunks in futureHighLp and futureWidthLp. The scratch arrays are reused
 * as the passes go on, so the order of the passes matters.
 */
#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
using personality::limitOutput;

template <int numChannels>
float VellPersonalityProcessor::mixFutureAdviser (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    auto& s = scratch;
    const float T = k.T, W = k.W;
    const auto n = static_cast<std::size_t> (numSamples);
    const int lanes = personality::wholeLanes (numSamples);

    const auto splat = [] (float v) { return splatLanes (v); };

    // Per channel, four samples at a time: warm into shapedA and the terms of e before the
    // low-pass, harm (0.95 + 1.35 T) + 0.78 hi + 0.3 delayed, into shapedB.
    for (std::size_t c = 0; c < numChannels; ++c)
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            const FloatLanes lo = loadLanes (&s.low[c][at]), hi = loadLanes (&s.dry[c][at]) - lo;
            // Dividing by the drive gives the tanh curve unit slope near zero: quiet lows get just
            // the gain 1 + 0.24 W, loud ones are rounded off. The drive must not be 0.
            const FloatLanes warm = splat (1.0f + 0.24f * W) * tanhLanes (splat (k.ftWarmDrive) * lo) / splat (k.ftWarmDrive);
            // What the tanh curve takes away from the highs: almost nothing when quiet, and with
            // drive x hi = 1 it is (1 - 0.762) / drive.
            const FloatLanes harm = (splat (k.ftHarmDrive) * hi - tanhLanes (splat (k.ftHarmDrive) * hi)) / splat (k.ftHarmDrive);
            storeLanes (&s.shapedA[c][at], warm);
            storeLanes (&s.shapedB[c][at], harm * splat (0.95f + 1.35f * T) + splat (0.78f) * hi + splat (0.3f) * loadLanes (&s.perSampleA[at]));
        }

    // Per sample: the activity value (0.72 + 0.28 share) m into amax, the side's clamp of the share
    // into perSampleB and 1 + min (0.16 r, 0.4) into perSampleC.
    FloatLanes amaxLanes = splat (amax);

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const FloatLanes share = loadLanes (&s.perSampleB[at]);
        // Uses the raw share, so it must come before perSampleB is overwritten with the clamped
        // one.
        amaxLanes = personality::maxOfSamples (amaxLanes, (splat (0.72f) + splat (0.28f) * share) * splat (k.ftMix), i, numSamples);
        // A share of 0.05 gives 0.12 and is raised to 0.22; from about 0.42 upward the scale stays
        // at 1.
        storeLanes (&s.perSampleB[at], personality::clampLanes (splat (2.4f) * share, 0.22f, 1.0f));
        // r = 1 gives 1.16; from r = 2.5 the boost stays at 1.4.
        storeLanes (&s.perSampleC[at], splat (1.0f) + personality::minLanes (splat (0.16f) * loadLanes (&s.perSampleC[at]), splat (0.4f)));
    }

    amax = personality::maxOfLanes (amax, amaxLanes);

    float highLp[2] = { futureHighLp[0], futureHighLp[1] };
    float widthLp[2] = { futureWidthLp[0], futureWidthLp[1] };
    const float highPassGain = 0.18f + 0.36f * T;

    for (std::size_t i = 0; i < n; ++i)
    {
        const float delayed = s.perSampleA[i], shareScale = s.perSampleB[i], eScale = s.perSampleC[i];
        float out[2] = { 0.0f, 0.0f };
        float high[2] = { 0.0f, 0.0f };

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float dr = s.dry[c][i], lo = s.low[c][i], hi = dr - lo;
            high[c] = hi;
            // The state moves first, so the high-pass term below subtracts the updated low-pass.
            highLp[c] += (hi - highLp[c]) * k.futureHigh;
            float e = s.shapedB[c][i] + highPassGain * (hi - highLp[c]);
            e *= eScale;
            // A crossfade from dry to e + warm: ftMix = 0 leaves the dry sample.
            out[c] = dr + (e + s.shapedA[c][i] - dr) * k.ftMix;
        }

        if constexpr (numChannels == 2)
        {
            // The side signal is the delayed highs minus the current mono highs, passed through
            // two one-pole high-passes in series. It is added to one channel and subtracted from
            // the other, so it cancels in their sum before limiting.
            const float side = k.ftSideGain * (delayed - (high[0] + high[1]) / 2.0f) * shareScale;
            widthLp[0] += (side - widthLp[0]) * k.futureWidth;
            const float h = side - widthLp[0];
            widthLp[1] += (h - widthLp[1]) * k.futureWidth;
            const float sideOut = h - widthLp[1];
            out[0] += sideOut;
            out[1] -= sideOut;
        }

        for (std::size_t c = 0; c < numChannels; ++c)
            channel[c][(std::size_t) offset + i] = limitOutput (out[c]);
    }

    // With one channel the second entries go back unchanged.
    futureHighLp = { highLp[0], highLp[1] };
    futureWidthLp = { widthLp[0], widthLp[1] };

    return amax;
}

template float VellPersonalityProcessor::mixFutureAdviser<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixFutureAdviser<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
