#include "engine/personality/PersonalityBlock.h"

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

    // The target gain doubled to stand beside the channels into pairA, hi = dry - lo into pairC.
    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const auto c1 = (std::size_t) numChannels - 1;
        const FloatLanes target = loadLanes (&s.perSampleA[at]);
        storeLanes (&s.pairA[2 * at], personality::firstPairs (target));
        storeLanes (&s.pairA[2 * at + floatLaneCount], personality::secondPairs (target));
        personality::storeInterleaved (&s.pairC[2 * at], loadLanes (&s.dry[0][at]) - loadLanes (&s.low[0][at]),
                                       loadLanes (&s.dry[c1][at]) - loadLanes (&s.low[c1][at]));
    }

    // The leveller's gain and the low-pass of the highs, sample by sample with the channels side
    // by side: the gain into pairA, hi - highLp into pairB; and the brightness and intensity
    // followers.
    FloatLanes gain { mentorGain[0], mentorGain[1], 0.0f, 0.0f };
    FloatLanes highLp { mentorHighLp[0], mentorHighLp[1], 0.0f, 0.0f };
    const FloatLanes fastStep = splat (k.mentorFast), slowStep = splat (k.mentorSlow), highG = splat (k.mentorHigh);

    Followers followers (*this, k);

    // The gain's step (1 - u) P + u gain is taken for both steps u before the comparison picks
    // one, so that the comparison and the selection run beside the multiply and the add.
    followers.runForSteps ((int) n, [&] (auto stepsOne) ZVVELL_INLINE_LAMBDA
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            followers.stepFor<decltype (stepsOne)::value> (i);

            const FloatLanes P = personality::loadPair (&s.pairA[2 * i]), hi = personality::loadPair (&s.pairC[2 * i]);
            const FloatLanes towardFast = (splat (1.0f) - fastStep) * P + fastStep * gain;
            const FloatLanes towardSlow = (splat (1.0f) - slowStep) * P + slowStep * gain;
            gain = personality::selectLanes (_mm_cmplt_ps (P, gain), towardFast, towardSlow);
            highLp += (hi - highLp) * highG;
            personality::storePair (&s.pairA[2 * i], gain);
            personality::storePair (&s.pairB[2 * i], hi - highLp);
        }
    });

    followers.finish();

    const int last = numChannels - 1; // the second channel's state stands still with one channel
    mentorGain = { gain[0], last > 0 ? gain[1] : mentorGain[1] };
    mentorHighLp = { highLp[0], last > 0 ? highLp[1] : mentorHighLp[1] };

    // Two samples of both channels at a time: w = (1 + 0.72 (gain - 1)) lo + highScale gain hi
    // + edgeGain (hi - highLp) + presence hi and out = dry + 0.86 (w - dry), into pairC.
    const float edgeGain = 0.12f + 0.16f * T;

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        const auto at = (std::size_t) i;
        const auto c1 = (std::size_t) numChannels - 1;
        const FloatLanes dry0 = loadLanes (&s.dry[0][at]), dry1 = loadLanes (&s.dry[c1][at]);
        const FloatLanes low0 = loadLanes (&s.low[0][at]), low1 = loadLanes (&s.low[c1][at]);
        const FloatLanes highScale = loadLanes (&s.perSampleB[at]), presence = loadLanes (&s.mono[at]);

        const FloatLanes dr[2] = { _mm_unpacklo_ps (dry0, dry1), _mm_unpackhi_ps (dry0, dry1) };
        const FloatLanes lows[2] = { _mm_unpacklo_ps (low0, low1), _mm_unpackhi_ps (low0, low1) };
        const FloatLanes hs[2] = { personality::firstPairs (highScale), personality::secondPairs (highScale) };
        const FloatLanes pr[2] = { personality::firstPairs (presence), personality::secondPairs (presence) };

        for (std::size_t h = 0; h < 2; ++h)
        {
            const std::size_t p = 2 * at + floatLaneCount * h;
            const FloatLanes lo = lows[h], hi = dr[h] - lo, gn = loadLanes (&s.pairA[p]);
            const FloatLanes w = (splat (1.0f) + splat (0.72f) * (gn - splat (1.0f))) * lo + hs[h] * gn * hi
                                 + splat (edgeGain) * loadLanes (&s.pairB[p]) + pr[h] * hi;
            storeLanes (&s.pairC[p], dr[h] + splat (0.86f) * (w - dr[h]));
        }
    }

    // The activity value 0.9 |1 - gain| + 0.38 + 0.16 q into amax; the output limited.
    FloatLanes amaxLanes = splat (amax);

    for (int c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            const FloatLanes gn = c == 0 ? personality::channel0Of (&s.pairA[2 * at]) : personality::channel1Of (&s.pairA[2 * at]);
            const FloatLanes a = splat (0.9f) * personality::absLanes (splat (1.0f) - gn) + splat (0.38f)
                                 + splat (0.16f) * loadLanes (&s.perSampleC[at]);
            amaxLanes = personality::maxOfSamples (amaxLanes, a, i, numSamples);
        }

        personality::writeLimitedFromPairs (channel[c] + offset, s.pairC.data(), c, numSamples);
    }

    amax = personality::maxOfLanes (amax, amaxLanes);

    return amax;
}

template float VellPersonalityProcessor::mixMentor<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixMentor<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
