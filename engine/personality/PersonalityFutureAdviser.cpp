#include "engine/personality/PersonalityBlock.h"


namespace zvvell::effects
{
template <int numChannels>
float VellPersonalityProcessor::mixFutureAdviser (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    auto& s = scratch;
    const float T = k.T, W = k.W;
    const auto n = static_cast<std::size_t> (numSamples);
    const int lanes = personality::wholeLanes (numSamples);

    const auto splat = [] (float v) { return splatLanes (v); };

    FloatLanes amaxLanes = splat (amax);
    FloatLanes highLp { futureHighLp[0], futureHighLp[1], 0.0f, 0.0f };
    const FloatLanes highG = splat (k.futureHigh);
    float widthLp[2] = { futureWidthLp[0], futureWidthLp[1] };
    Followers followers (*this, k);

    // One sample of the chains: the brightness and intensity followers, the low-pass of the highs
    // with the channels side by side (hi - highLp into pairB), and with two channels the side's two
    // high-passes in series (the side's output in place of the side in mono).
    const auto chainStep = [&] (std::size_t i, auto stepsOne) ZVVELL_INLINE_LAMBDA
    {
        followers.stepFor<decltype (stepsOne)::value> (i);

        const FloatLanes hi = personality::loadPair (&s.pairA[2 * i]);
        highLp += (hi - highLp) * highG;
        personality::storePair (&s.pairB[2 * i], hi - highLp);

        if constexpr (numChannels == 2)
        {
            const float side = s.mono[i];
            widthLp[0] += (side - widthLp[0]) * k.futureWidth;
            const float h = side - widthLp[0];
            widthLp[1] += (h - widthLp[1]) * k.futureWidth;
            s.mono[i] = h - widthLp[1];
        }
    };

    // Eight samples at a time (two groups of four; a pass may run over the spare values up to a
    // whole eight: the scratch arrays are a whole number of eights long), the tanh curves of both
    // groups and channels interleaved. Then per group of four, per channel: warm into shapedA and
    // the terms of e before the low-pass, harm (0.95 + 1.35 T) + 0.78 hi + 0.3 delayed, into
    // shapedB; hi into pairA, the channels side by side. Per sample: the activity value
    // (0.72 + 0.28 share) m into amax, the side's clamp of the share into perSampleB and
    // 1 + min (0.16 r, 0.4) into perSampleC; with two channels the side ftSideGain (delayed
    // - (hi_0 + hi_1) / 2) clamp into mono. Then the chains over the group's samples: their
    // dependent steps overlap the curves of the next samples.
    constexpr std::size_t groups = 2;
    constexpr auto curvesTogether = (std::size_t) (2 * numChannels) * groups;
    static_assert (chunkLength % (groups * floatLaneCount) == 0);

    const auto run = [&] (auto stepsOne) ZVVELL_INLINE_LAMBDA
    {
        for (int start = 0; start < lanes; start += (int) groups * floatLaneCount)
        {
            FloatLanes high[groups][2], curves[curvesTogether];

            // The tanh of kd lo and kh hi of every channel side by side.
            for (std::size_t g = 0; g < groups; ++g)
                for (std::size_t c = 0; c < numChannels; ++c)
                {
                    const auto at = (std::size_t) start + g * floatLaneCount;
                    const FloatLanes lo = loadLanes (&s.low[c][at]);
                    high[g][c] = loadLanes (&s.dry[c][at]) - lo;
                    curves[(g * numChannels + c) * 2] = splat (k.ftWarmDrive) * lo;
                    curves[(g * numChannels + c) * 2 + 1] = splat (k.ftHarmDrive) * high[g][c];
                }

            tanhLanesInterleaved<curvesTogether> (curves);

            for (std::size_t g = 0; g < groups; ++g)
            {
                const int i = start + (int) g * floatLaneCount;
                const auto at = (std::size_t) i;

                for (std::size_t c = 0; c < numChannels; ++c)
                {
                    const FloatLanes hi = high[g][c];
                    const FloatLanes warm = splat (1.0f + 0.24f * W) * curves[(g * numChannels + c) * 2] / splat (k.ftWarmDrive);
                    const FloatLanes harm = (splat (k.ftHarmDrive) * hi - curves[(g * numChannels + c) * 2 + 1]) / splat (k.ftHarmDrive);
                    storeLanes (&s.shapedA[c][at], warm);
                    storeLanes (&s.shapedB[c][at], harm * splat (0.95f + 1.35f * T) + splat (0.78f) * hi + splat (0.3f) * loadLanes (&s.perSampleA[at]));
                }

                personality::storeInterleaved (&s.pairA[2 * at], high[g][0], high[g][numChannels - 1]);

                const FloatLanes share = loadLanes (&s.perSampleB[at]);
                amaxLanes = personality::maxOfSamples (amaxLanes, (splat (0.72f) + splat (0.28f) * share) * splat (k.ftMix), i, numSamples);
                const FloatLanes shareScale = personality::clampLanes (splat (2.4f) * share, 0.22f, 1.0f);
                storeLanes (&s.perSampleB[at], shareScale);
                storeLanes (&s.perSampleC[at], splat (1.0f) + personality::minLanes (splat (0.16f) * loadLanes (&s.perSampleC[at]), splat (0.4f)));

                if constexpr (numChannels == 2)
                    storeLanes (&s.mono[at], splat (k.ftSideGain) * (loadLanes (&s.perSampleA[at]) - (high[g][0] + high[g][1]) / splat (2.0f)) * shareScale);

                if (i + floatLaneCount <= numSamples)
                {
                    for (std::size_t j = 0; j < (std::size_t) floatLaneCount; ++j)
                        chainStep (at + j, stepsOne);
                }
                else
                {
                    for (std::size_t j = at; j < n; ++j)
                        chainStep (j, stepsOne);
                }
            }
        }
    };

    followers.runForSteps (numSamples, run);

    amax = personality::maxOfLanes (amax, amaxLanes);
    followers.finish();

    const int last = numChannels - 1; // the second channel's state stands still with one channel
    futureHighLp = { highLp[0], last > 0 ? highLp[1] : futureHighLp[1] };

    if constexpr (numChannels == 2)
        futureWidthLp = { widthLp[0], widthLp[1] };

    // Four samples of a channel at a time: e = (terms + (0.18 + 0.36 T) (hi - highLp)) eScale and
    // out = dry + (e + warm - dry) mix, the side's output added to channel 0 and taken from
    // channel 1, limited into the channel.
    const float highPassGain = 0.18f + 0.36f * T;

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const FloatLanes eScale = loadLanes (&s.perSampleC[at]), side = loadLanes (&s.mono[at]);

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const FloatLanes dry = loadLanes (&s.dry[c][at]);
            const FloatLanes highPass = c == 0 ? personality::channel0Of (&s.pairB[2 * at]) : personality::channel1Of (&s.pairB[2 * at]);
            const FloatLanes e = (loadLanes (&s.shapedB[c][at]) + splat (highPassGain) * highPass) * eScale;
            FloatLanes out = dry + (e + loadLanes (&s.shapedA[c][at]) - dry) * splat (k.ftMix);

            if constexpr (numChannels == 2)
                out += c == 0 ? side : _mm_xor_ps (side, splat (-0.0f)); // out_1 - side is out_1 + (-side), exactly

            float* const to = channel[c] + offset + i;

            if (i + floatLaneCount <= numSamples)
            {
                storeLanes (to, personality::limitOutputLanes (out));
            }
            else
            {
                for (int j = 0; i + j < numSamples; ++j)
                    to[j] = personality::limitOutput (out[j]);
            }
        }
    }

    return amax;
}

template float VellPersonalityProcessor::mixFutureAdviser<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixFutureAdviser<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
