#include "engine/personality/PersonalityBlock.h"

#include <cstring>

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

    for (std::size_t i = 0; i < n; ++i)
        kindsPlaying |= 1u << (s.flags[i] & 3);

    // Eight samples at a time (a pass may run over the spare values up to a whole eight: the
    // scratch arrays are a whole number of eights long), the tanh curves of both channels side by
    // side: the saturated highs and, when their gestures play, the curves of gestures 0 (shapedB)
    // and 2 (shapedC). Then the brightness and intensity followers over the same samples, whose
    // dependent steps overlap the curves.
    constexpr int together = 2 * floatLaneCount;
    constexpr auto curvesTogether = (std::size_t) (2 * numChannels);
    static_assert (chunkLength % together == 0);
    Followers followers (*this, k);

    const auto run = [&] (auto stepsOne) ZVVELL_INLINE_LAMBDA
    {
        for (int i = 0; i < numSamples; i += together)
        {
            FloatLanes x[curvesTogether];

            for (std::size_t c = 0; c < numChannels; ++c)
                for (std::size_t h = 0; h < 2; ++h)
                {
                    const auto at = (std::size_t) i + h * floatLaneCount;
                    x[2 * c + h] = splatLanes (k.jkDrive) * (loadLanes (&s.dry[c][at]) - loadLanes (&s.low[c][at]));
                }

            tanhLanesInterleaved<curvesTogether> (x);

            for (std::size_t c = 0; c < numChannels; ++c)
                for (std::size_t h = 0; h < 2; ++h)
                {
                    const auto at = (std::size_t) i + h * floatLaneCount;
                    storeLanes (&s.shapedA[c][at], x[2 * c + h]);
                    const FloatLanes sat = splatLanes (k.jkSatScale) * x[2 * c + h];

                    if ((kindsPlaying & 4u) != 0)
                        storeLanes (&s.shapedC[c][at], _mm_sqrt_ps (personality::absLanes (sat) + splatLanes (0.00000001f)));

                    x[2 * c + h] = splatLanes (4.2f) * (sat + splatLanes (1.8f) * sat * personality::absLanes (sat));
                }

            if ((kindsPlaying & 1u) != 0)
            {
                tanhLanesInterleaved<curvesTogether> (x);

                for (std::size_t c = 0; c < numChannels; ++c)
                    for (std::size_t h = 0; h < 2; ++h)
                        storeLanes (&s.shapedB[c][(std::size_t) i + h * floatLaneCount], x[2 * c + h]);
            }

            for (int j = i; j < std::min (i + together, numSamples); ++j)
            {
                followers.stepFor<decltype (stepsOne)::value> ((std::size_t) j);
            }
        }
    };

    followers.runForSteps (numSamples, run);

    followers.finish();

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
        const FloatLanes ramp = (loadLanes (&s.perSampleA[at]) - splat (k.rampStart)) / splat (k.rampLength);
        const FloatLanes before = _mm_cmplt_ps (ramp, splat (0.0f));
        const FloatLanes held = minLanes (ramp, splat (1.0f));
        const FloatLanes r = selectLanes (before, splat (0.0f), held);
        const FloatLanes p = selectLanes (before, splat (0.18f), splat (0.18f) + splat (0.82f) * held);
        const FloatLanes mixAmt = splat (k.jkMixBase) * p;
        const FloatLanes depth = splat (k.jkDepthBase) * r * (splat (0.48f) + splat (0.52f) * loadLanes (&s.perSampleB[at]));
        storeLanes (&s.perSampleA[at], mixAmt);
        storeLanes (&s.perSampleB[at], depth);
        amaxLanes = maxOfSamples (amaxLanes, splat (0.6f) * depth + mixAmt, i, numSamples);
    }

    amax = personality::maxOfLanes (amax, amaxLanes);

    // The held value of gesture 3 per sample and channel (the channels one after the other in
    // pairA): a gesture's start clears the hold counts; on a sample of gesture 3 whose count has
    // run out, the saturated high is held for the next holdLength samples. The counts run down on
    // every sample.
    int hold[2] = { holdCounter[0], holdCounter[1] };
    float held[2] = { jokerHeld[0], jokerHeld[1] };
    float* const heldAt[2] = { s.pairA.data(), s.pairA.data() + chunkLength };

    if ((kindsPlaying & 8u) != 0)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            if ((s.flags[i] & 4) != 0)
                hold[0] = hold[1] = 0;

            for (std::size_t c = 0; c < numChannels; ++c)
            {
                if ((s.flags[i] & 3) == 3 && hold[c] < 1)
                {
                    held[c] = k.jkSatScale * s.shapedA[c][i];
                    hold[c] = k.holdLength;
                }

                heldAt[c][i] = held[c];
            }

            for (auto& h : hold)
                if (h > 0)
                    --h;
        }
    }
    else
    {
        // Nothing is held: after a start the counts stay at 0, else they run down.
        bool started = false;

        for (std::size_t i = 0; i < n; ++i)
            started = started || (s.flags[i] & 4) != 0;

        for (auto& h : hold)
            h = started ? 0 : std::max (h - numSamples, std::min (h, 0));
    }

    holdCounter = { hold[0], hold[1] };
    jokerHeld = { held[0], held[1] };

    // Four samples of a channel at a time: the gesture's curve G of each sample's kind (0: 0.2
    // curve0; 1: (0.46 + 0.34 o) sat; 2: (0.72 + 0.28 o) sign (sat) 0.24 curve2; 3: (0.58 + 0.42 o)
    // held + 0.2 sat), mixed = hi + (sat - hi) mixAmt and y = (1 + 0.13 W) lo + mixed
    // + (G - mixed) depth, limited.
    const auto splat = [] (float v) { return splatLanes (v); };
    const int whole = numSamples & ~(floatLaneCount - 1);

    for (std::size_t c = 0; c < numChannels; ++c)
    {
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            using namespace personality;
            const auto at = (std::size_t) i;

            std::int32_t kindBytes;
            std::memcpy (&kindBytes, &s.flags[at], sizeof (kindBytes));
            const __m128i kinds = _mm_and_si128 (_mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (kindBytes), _mm_setzero_si128()),
                                                                     _mm_setzero_si128()),
                                                 _mm_set1_epi32 (3));
            const auto isKind = [&kinds] (int kind) { return _mm_castsi128_ps (_mm_cmpeq_epi32 (kinds, _mm_set1_epi32 (kind))); };

            const FloatLanes lo = loadLanes (&s.low[c][at]), hi = loadLanes (&s.dry[c][at]) - lo;
            const FloatLanes sat = splat (k.jkSatScale) * loadLanes (&s.shapedA[c][at]);
            const FloatLanes o = loadLanes (&s.perSampleC[at]);
            FloatLanes G = splat (0.0f);

            if ((kindsPlaying & 1u) != 0)
                G = selectLanes (isKind (0), splat (0.2f) * loadLanes (&s.shapedB[c][at]), G);

            if ((kindsPlaying & 2u) != 0)
                G = selectLanes (isKind (1), (splat (0.46f) + splat (0.34f) * o) * sat, G);

            if ((kindsPlaying & 4u) != 0)
            {
                const FloatLanes signOfSat = selectLanes (_mm_cmpgt_ps (sat, splat (0.0f)), splat (1.0f),
                                                          selectLanes (_mm_cmplt_ps (sat, splat (0.0f)), splat (-1.0f), splat (0.0f)));
                G = selectLanes (isKind (2), (splat (0.72f) + splat (0.28f) * o) * signOfSat * splat (0.24f) * loadLanes (&s.shapedC[c][at]), G);
            }

            if ((kindsPlaying & 8u) != 0)
                G = selectLanes (isKind (3), (splat (0.58f) + splat (0.42f) * o) * loadLanes (&heldAt[c][at]) + splat (0.2f) * sat, G);

            const FloatLanes mixed = hi + (sat - hi) * loadLanes (&s.perSampleA[at]);
            const FloatLanes y = splat (1.0f + 0.13f * W) * lo + mixed + (G - mixed) * loadLanes (&s.perSampleB[at]);

            if (i < whole)
            {
                storeLanes (channel[c] + offset + i, limitOutputLanes (y));
            }
            else
            {
                for (int j = 0; i + j < numSamples; ++j)
                    channel[c][offset + i + j] = limitOutput (y[j]);
            }
        }
    }

    return amax;
}

template float VellPersonalityProcessor::mixJoker<1> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
template float VellPersonalityProcessor::mixJoker<2> (float* const*, int, int, const BlockCoefficients&, float) noexcept;
} // namespace zvvell::effects
