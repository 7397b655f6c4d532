/*
 * Blends the highs with their saturated form and with the curve of the current gesture, then adds
 * the lows back. It relies on analyseChunk having filled the flags, gesture age, envelope and
 * oscillator sine for the same chunk. Curves and blend amounts are prepared in lanes. The final
 * pass runs sample by sample because gesture kind 3 holds a value over several samples, with its
 * state kept in holdCounter and jokerHeld between chunks.
 */
#include "engine/PersonalityBlock.h"

namespace zvvell::effects
{
using personality::limitOutput;

template <int numChannels>
float VellPersonalityProcessor::mixJoker (float* const* channel, int offset, int numSamples, const BlockCoefficients& k, float amax) noexcept
{
    auto& s = scratch;
    const float W = k.W;
    const auto n = static_cast<std::size_t> (numSamples);

    const int lanes = personality::wholeLanes (numSamples);

    // The gestures that play in this chunk (a bit for each kind).
    unsigned kindsPlaying = 0;

    // Kinds 0 and 2 in one chunk give 1 | 4 = 5. Kinds 1 and 3 need no curve of their own.
    for (std::size_t i = 0; i < n; ++i)
        kindsPlaying |= 1u << (s.flags[i] & 3);

    // The saturated highs and, when their gestures play, the curves of gestures 0 (shapedB) and 2
    // (shapedC).
    for (std::size_t c = 0; c < numChannels; ++c)
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            const FloatLanes shaped = tanhLanes (splatLanes (k.jkDrive) * (loadLanes (&s.dry[c][at]) - loadLanes (&s.low[c][at])));
            const FloatLanes sat = splatLanes (k.jkSatScale) * shaped;
            storeLanes (&s.shapedA[c][at], shaped);

            // When skipped, shapedB keeps old values. The mix reads it just for samples of kind 0,
            // and one such sample sets this bit; shapedC and kind 2 work the same way.
            if ((kindsPlaying & 1u) != 0)
                storeLanes (&s.shapedB[c][at], tanhLanes (splatLanes (4.2f) * (sat + splatLanes (1.8f) * sat * personality::absLanes (sat))));

            // The root drops the sign, which the mix puts back.
            if ((kindsPlaying & 4u) != 0)
                storeLanes (&s.shapedC[c][at], _mm_sqrt_ps (personality::absLanes (sat) + splatLanes (0.00000001f)));
        }

    // Per sample, from the gesture's age (perSampleA) and envelope (perSampleB): the ramp r (0
    // before the gesture takes hold, up to 1 over its ramp), mixAmt = (0.3 + 0.32 T + 0.18 X) p
    // with p = 0.18 before the hold and 0.18 + 0.82 r after it, into perSampleA, and
    // depth = (0.22 + 0.62 X) r (0.48 + 0.52 envelope) into perSampleB; the activity value
    // 0.6 depth + mixAmt into amax.
    FloatLanes amaxLanes = splatLanes (amax);

    for (int i = 0; i < lanes; i += floatLaneCount)
    {
        using namespace personality;
        const auto at = (std::size_t) i;
        const auto splat = [] (float v) { return splatLanes (v); };
        // With rampStart 100 and rampLength 400, age 300 gives a ramp of 0.5, so r = 0.5 and p =
        // 0.18 + 0.41 = 0.59. rampLength must not be 0.
        const FloatLanes ramp = (loadLanes (&s.perSampleA[at]) - splat (k.rampStart)) / splat (k.rampLength);
        const FloatLanes before = _mm_cmplt_ps (ramp, splat (0.0f));
        const FloatLanes held = minLanes (ramp, splat (1.0f));
        const FloatLanes r = selectLanes (before, splat (0.0f), held);
        const FloatLanes p = selectLanes (before, splat (0.18f), splat (0.18f) + splat (0.82f) * held);
        const FloatLanes mixAmt = splat (k.jkMixBase) * p;
        const FloatLanes depth = splat (k.jkDepthBase) * r * (splat (0.48f) + splat (0.52f) * loadLanes (&s.perSampleB[at]));
        // Age and envelope have both been read by now, so their arrays can take the results.
        storeLanes (&s.perSampleA[at], mixAmt);
        storeLanes (&s.perSampleB[at], depth);
        amaxLanes = maxOfSamples (amaxLanes, splat (0.6f) * depth + mixAmt, i, numSamples);
    }

    amax = personality::maxOfLanes (amax, amaxLanes);

    int hold[2] = { holdCounter[0], holdCounter[1] };
    float held[2] = { jokerHeld[0], jokerHeld[1] };

    for (std::size_t i = 0; i < n; ++i)
    {
        const int kind = s.flags[i] & 3;

        // A new gesture clears the hold in both channels, so kind 3 takes a fresh value on its
        // first sample. analyseChunk leaves the counters alone so that the reset lands on this
        // sample and not at the chunk's start.
        if ((s.flags[i] & 4) != 0)
            hold[0] = hold[1] = 0;

        const float mixAmt = s.perSampleA[i], depth = s.perSampleB[i], o = s.perSampleC[i];

        for (std::size_t c = 0; c < numChannels; ++c)
        {
            const float lo = s.low[c][i], hi = s.dry[c][i] - lo;
            const float sat = k.jkSatScale * s.shapedA[c][i];
            float G;

            switch (kind)
            {
                case 0: G = 0.2f * s.shapedB[c][i]; break;
                // As o swings from -1 to 1, the factor goes from 0.12 to 0.8.
                case 1: G = (0.46f + 0.34f * o) * sat; break;
                case 2: G = (0.72f + 0.28f * o) * personality::sign (sat) * 0.24f * s.shapedC[c][i]; break;
                default:
                    // The counter drops at the end of each sample, including this one, so a
                    // holdLength of 3 keeps the value for exactly three samples before the next is
                    // taken.
                    if (hold[c] < 1)
                    {
                        held[c] = sat;
                        hold[c] = k.holdLength;
                    }
                    G = (0.58f + 0.42f * o) * held[c] + 0.2f * sat;
                    break;
            }

            const float mixed = hi + (sat - hi) * mixAmt;
            // At depth 0, before the ramp starts, the gesture curve G drops out and the blended
            // highs remain.
            const float y = (1.0f + 0.13f * W) * lo + mixed + (G - mixed) * depth;
            channel[c][(std::size_t) offset + i] = limitOutput (y);
        }

        // Counts down whatever the kind and stops at 0.
        for (auto& h : hold)
            if (h > 0)
                --h;
    }

    // Saved so that a held value can run on across a chunk boundary.
    holdCounter = { hold[0], hold[1] };
    jokerHeld = { held[0], held[1] };

    return amax;
}

template float VellPersonalityProcessor::mixJoker<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixJoker<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
