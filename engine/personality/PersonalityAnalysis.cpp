#include "engine/personality/PersonalityBlock.h"

#include <cstring>
#include <limits>

namespace zvvell::effects
{
namespace
{
using personality::clamp01;

// phase - floor (phase / 2 pi) x 2 pi. Below one turn the quotient rounds below 1, so the usual
// case returns the phase as it is without the library's floor.
double wrapTurn (double phase) noexcept
{
    if (phase > 0.0 && phase < twoPi - 1.0e-9)
        return phase;

    return phase - std::floor (phase / twoPi) * twoPi;
}
} // namespace

// The sanitised input of a chunk (a non-finite sample counts as 0) and its mono mix, four samples
// at a time: (v - v) == 0 holds exactly for the finite values. Also stores each sample's
// (mono, dry 0, dry 1, 0) as one register for the analysis (dry 1 is 0 with one channel).
template <int numChannels>
void VellPersonalityProcessor::sanitiseChunk (float* const* channel, int offset, int numSamples) noexcept
{
    auto& s = scratch;
    int i = 0;

    for (; i + floatLaneCount <= numSamples; i += floatLaneCount)
    {
        FloatLanes dry[2] = { splatLanes (0.0f), splatLanes (0.0f) };

        for (int c = 0; c < numChannels; ++c)
        {
            const FloatLanes v = loadLanes (channel[c] + offset + i);
            dry[c] = _mm_and_ps (_mm_cmpeq_ps (v - v, splatLanes (0.0f)), v);
            storeLanes (&s.dry[(size_t) c][(size_t) i], dry[c]);
        }

        FloatLanes mono = numChannels > 1 ? (dry[0] + dry[1]) / splatLanes (2.0f) : dry[0];
        storeLanes (&s.mono[(size_t) i], mono);

        FloatLanes spare = splatLanes (0.0f);
        _MM_TRANSPOSE4_PS (mono, dry[0], dry[1], spare);
        s.analysisInput[(size_t) i] = mono;
        s.analysisInput[(size_t) i + 1] = dry[0];
        s.analysisInput[(size_t) i + 2] = dry[1];
        s.analysisInput[(size_t) i + 3] = spare;
    }

    for (; i < numSamples; ++i)
    {
        float dry[2] = { 0.0f, 0.0f };

        for (int c = 0; c < numChannels; ++c)
        {
            const float v = channel[c][offset + i];
            dry[c] = std::isfinite (v) ? v : 0.0f;
            s.dry[(size_t) c][(size_t) i] = dry[c];
        }

        s.mono[(size_t) i] = numChannels > 1 ? (dry[0] + dry[1]) / 2.0f : dry[0];
        s.analysisInput[(size_t) i] = FloatLanes { s.mono[(size_t) i], dry[0], dry[1], 0.0f };
    }
}

// The shared analysis of a chunk: the envelopes, the onset detector (which fires the JOKER
// gestures), brightness and intensity, the low split and the history. Stores the sanitised input,
// the lows and what the engine reads per sample in the scratch, and advances the JOKER gesture
// counters and the oscillator.
//
// Filters of the same form run side by side in the lanes of one register, each lane exactly as its
// scalar step would: the brightness detector's first low-pass and the two low splits
// (state += (input - state) g), and the four envelope followers ((1 - c) input + c env). The loop
// over the samples keeps only what feeds back (the filters, the followers and the onset detector)
// and stores their state per sample; what is read from them without feedback (r, the brightness
// value B, the followers' targets, the engine's per-sample values) is computed afterwards four
// samples at a time. The brightness and intensity followers run in the engine's pass (see
// Followers).
template <int engine, int numChannels>
void VellPersonalityProcessor::analyseChunk (float* const* channel, int offset, int numSamples, int blockNote,
                                             const BlockCoefficients& k) noexcept
{
    using personality::clampLanes;
    using personality::maxLanes;
    using personality::selectLanes;

    sanitiseChunk<numChannels> (channel, offset, numSamples);

    auto& s = scratch;
    float* const historyData = history.getWritePointer (0);
    const int historyLength = history.getNumSamples();

    // Lanes: highLp1 on the mono input, splitLow[0] and splitLow[1] on the channels, one spare. The
    // second split's lane stands still with one channel (and is not written back).
    FloatLanes inputLp { highLp1, splitLow[0], splitLow[1], 0.0f };
    const FloatLanes inputLpGain { k.gBright, k.gSplit, numChannels > 1 ? k.gSplit : 0.0f, 0.0f };

    // Lanes: highEnv, fullEnv, fastEnv, slowEnv.
    FloatLanes env { highEnv, fullEnv, fastEnv, slowEnv };
    const FloatLanes attack { k.highAttack, k.highAttack, k.fastAttack, k.slowAttack };
    const FloatLanes release { k.highRelease, k.highRelease, k.fastRelease, k.slowRelease };

    float lp2 = highLp2, fast = fastEnv, slow = slowEnv;
    float noiseFloor = onsetNoiseFloor, rs = rise, th = thr;
    bool active = onsetActive, armed = onsetArmed;
    double phase = oscPhase;
    float envelope = gestureEnv;
    int counter = gestureCounter, remaining = gestureRemaining, kind = lastGesture;

    const float gBright = k.gBright, noiseFloorDecay = k.noiseFloorDecay;

    const auto rearm = [&]
    {
        if (rs < std::max (0.1f * slow, 0.35f * th))
            armed = true;
    };

    const auto endOnset = [&]
    {
        active = false;
        armed = true;
        lastNote = -1;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto si = static_cast<std::size_t> (i);
        const FloatLanes input = s.analysisInput[si]; // x, dry0, dry1, 0
        const float x = input[0];
        const float ax = std::abs (x);

        inputLp += (input - inputLp) * inputLpGain;
        s.lowPasses[si] = inputLp;

        // Brightness detector: the signal above two 180 Hz low-passes against the whole signal.
        const float h1 = x - inputLp[0];
        lp2 += (h1 - lp2) * gBright;

        // |h1 - lp2|, |x|, |x|, |x|.
        const FloatLanes envInput = personality::absLanes (_mm_move_ss (_mm_shuffle_ps (input, input, 0), _mm_set_ss (h1 - lp2)));
        const FloatLanes c = selectLanes (_mm_cmpgt_ps (envInput, env), attack, release);
        env = (splatLanes (1.0f) - c) * envInput + c * env;
        s.envelopes[si] = env;

        fast = env[2];
        slow = env[3];
        rs = std::max (fast - slow, 0.0f);

        // Onset detector; a firing starts a JOKER gesture when none is running.
        bool fired = false;

        const auto fire = [&]
        {
            if constexpr (engine == engines::joker)
            {
                if (remaining >= 1)
                    return;

                gestureEnv = envelope;
                gestureCounter = counter;
                gestureRemaining = remaining;
                const auto heldCounters = holdCounter; // the mix pass resets them at this sample
                triggerJokerGesture (blockNote);
                holdCounter = heldCounters;
                envelope = gestureEnv;
                counter = gestureCounter;
                remaining = gestureRemaining;
                kind = lastGesture;
                fired = true;

                armed = false;
                rearm();
            }
        };

        if (! active)
        {
            noiseFloor = (1.0f - noiseFloorDecay) * ax + noiseFloorDecay * noiseFloor;
            th = std::max (5.5f * noiseFloor, 0.00018f);

            if (fast > th)
            {
                active = true;

                if (armed)
                    fire();
            }

            if (! armed)
                rearm();
        }
        else
        {
            if (ax < 0.55f * slow)
                noiseFloor = (1.0f - noiseFloorDecay) * ax + noiseFloorDecay * noiseFloor;

            th = std::max (5.5f * noiseFloor, 0.00018f);

            if (! armed)
            {
                if (fast < 0.44f * th)
                    endOnset();
                else
                    rearm();
            }
            else
            {
                if (fast < 0.44f * th)
                    endOnset();

                if (rs > std::max (0.48f * slow, 0.9f * th))
                    fire();
            }
        }

        s.threshold[si] = th;
        s.onset[si] = active ? 1 : 0;

        if constexpr (engine == engines::joker)
        {
            // The gesture's age and envelope, the oscillator's phase (its sine after the loop), the
            // gesture kind (bits 0-1) and whether a gesture started on this sample (bit 2); then the
            // end-of-sample counts.
            s.perSampleA[si] = float (counter);
            s.perSampleB[si] = envelope;
            s.perSampleC[si] = static_cast<float> (phase);
            s.flags[si] = static_cast<std::uint8_t> (kind | (fired ? 4 : 0));

            if (counter < std::numeric_limits<int>::max())
                ++counter;

            if (remaining > 0)
                --remaining;

            envelope *= k.gestureDecay[(std::size_t) kind];
        }

        phase = wrapTurn (phase + k.phaseIncrement);
    }

    highLp1 = inputLp[0];
    splitLow[0] = inputLp[1];

    if constexpr (numChannels > 1)
        splitLow[1] = inputLp[2];

    highLp2 = lp2;
    highEnv = env[0];
    fullEnv = env[1];
    fastEnv = env[2];
    slowEnv = env[3];
    onsetNoiseFloor = noiseFloor;
    rise = rs;
    thr = th;
    onsetActive = active;
    onsetArmed = armed;
    oscPhase = phase;
    gestureEnv = envelope;
    gestureCounter = counter;
    gestureRemaining = remaining;

    const int lanes = personality::wholeLanes (numSamples);

    // Four samples at a time, from the state stored per sample: the lows of the split, the rise
    // rs = max (fast - slow, 0) and r = rs / (slow + 0.00001), the brightness value
    // B = clamp01 (1.55 highEnv / (fullEnv + 0.00001) + 0.08 clamp01 (0.2 r)) (leaning 0.55 toward
    // the tilt when it is on), and the targets of the followers: brightness moves toward B at its
    // step while an onset is active or the level is above the floor, else toward 0.5 at 0.08 of
    // its step; intensity moves toward clamp01 (dynamicShare + 0.08 r). Then what the engine reads.
    {
        const FloatLanes levelAboveFloor = _mm_castsi128_ps (_mm_set1_epi32 (k.levelAboveFloor ? -1 : 0));

        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;

            FloatLanes lp0 = s.lowPasses[at], lp1 = s.lowPasses[at + 1], lp2s = s.lowPasses[at + 2], lp3 = s.lowPasses[at + 3];
            _MM_TRANSPOSE4_PS (lp0, lp1, lp2s, lp3);
            storeLanes (&s.low[0][at], lp1);

            if constexpr (numChannels > 1)
                storeLanes (&s.low[1][at], lp2s);

            FloatLanes highE = s.envelopes[at], fullE = s.envelopes[at + 1], fastE = s.envelopes[at + 2], slowE = s.envelopes[at + 3];
            _MM_TRANSPOSE4_PS (highE, fullE, fastE, slowE);

            const FloatLanes rsLanes = maxLanes (fastE - slowE, splatLanes (0.0f));
            const FloatLanes r = rsLanes / (slowE + splatLanes (0.00001f));

            FloatLanes B = clampLanes (splatLanes (1.55f) * highE / (fullE + splatLanes (0.00001f))
                                           + splatLanes (0.08f) * clampLanes (splatLanes (0.2f) * r, 0.0f, 1.0f),
                                       0.0f, 1.0f);

            if (k.tiltOn)
                B = splatLanes (0.45f) * B + splatLanes (0.55f * k.tilt);

            std::int32_t onsetBytes;
            std::memcpy (&onsetBytes, &s.onset[at], sizeof (onsetBytes));
            const __m128i onsetWords = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (onsetBytes), _mm_setzero_si128()),
                                                           _mm_setzero_si128());
            const FloatLanes activeMask = _mm_castsi128_ps (_mm_cmpgt_epi32 (onsetWords, _mm_setzero_si128()));
            const FloatLanes following = _mm_or_ps (activeMask, levelAboveFloor);

            storeLanes (&s.brightTarget[at], selectLanes (following, B, splatLanes (0.5f)));
            storeLanes (&s.brightStep[at], selectLanes (following, splatLanes (1.0f), splatLanes (0.08f)));
            storeLanes (&s.intensityTarget[at], clampLanes (splatLanes (k.dynamicShare) + splatLanes (0.08f) * r, 0.0f, 1.0f));

            if constexpr (engine == engines::tequila)
            {
                storeLanes (&s.perSampleA[at], slowE);
            }
            else if constexpr (engine == engines::aiMentor)
            {
                // The slow envelope, r and whether the leveller sets its target on this sample.
                storeLanes (&s.perSampleA[at], slowE);
                storeLanes (&s.perSampleC[at], r);
                const int sets = _mm_movemask_ps (_mm_and_ps (activeMask, _mm_cmpgt_ps (slowE, splatLanes (0.8f) * loadLanes (&s.threshold[at]))));

                for (int j = 0; j < floatLaneCount; ++j)
                    s.flags[at + (std::size_t) j] = static_cast<std::uint8_t> ((sets >> j) & 1);
            }
            else if constexpr (engine == engines::futureAdviser)
            {
                // r; the delayed highs and the highs' share after the loop.
                storeLanes (&s.perSampleC[at], r);
            }
        }
    }

    // The history of the mono highs ((high_0 + high_1) / 2, or high_0 with one channel; a
    // non-finite value stored as 0), and for FUTURE ADVISER the delayed highs read from it into
    // perSampleA; each read comes before the write of its sample, as the ring runs sample by sample.
    if (historyLength > 1)
    {
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            FloatLanes highMono = loadLanes (&s.dry[0][at]) - loadLanes (&s.low[0][at]);

            if constexpr (numChannels > 1)
                highMono = (highMono + (loadLanes (&s.dry[1][at]) - loadLanes (&s.low[1][at]))) / splatLanes (2.0f);

            storeLanes (&s.mono[at], _mm_and_ps (_mm_cmpeq_ps (highMono - highMono, splatLanes (0.0f)), highMono));
        }

        // writePos is within 0..L-1 and the delay within 1..L-1. The ring is copied in runs that
        // neither wrap nor reach the delay: no read of a run sees a write of the same run, so the
        // reads of a run may all come before its writes.
        int writePos = historyWrite;

        for (int i = 0; i < numSamples;)
        {
            int run = std::min (numSamples - i, historyLength - writePos);

            if constexpr (engine == engines::futureAdviser)
            {
                int readPos = writePos - k.delay;
                if (readPos < 0)
                    readPos += historyLength;

                run = std::min ({ run, k.delay, historyLength - readPos });
                std::memcpy (&s.perSampleA[(size_t) i], historyData + readPos, sizeof (float) * (size_t) run);
            }

            std::memcpy (historyData + writePos, &s.mono[(size_t) i], sizeof (float) * (size_t) run);
            i += run;
            writePos += run;

            if (writePos == historyLength)
                writePos = 0;
        }

        historyWrite = writePos;
    }
    else if constexpr (engine == engines::futureAdviser)
    {
        std::fill (s.perSampleA.begin(), s.perSampleA.begin() + numSamples, 0.0f);
    }

    if constexpr (engine == engines::joker)
    {
        // The oscillator's sine of each phase as fastSin gives it, eight phases at a time (over
        // the spare values up to a whole eight: the scratch is a whole number of eights long).
        static_assert (chunkLength % (2 * floatLaneCount) == 0);

        for (int i = 0; i < numSamples; i += 2 * floatLaneCount)
        {
            DoubleLanes phases[4];

            for (std::size_t h = 0; h < 2; ++h)
            {
                const FloatLanes four = loadLanes (&s.perSampleC[(size_t) i + h * floatLaneCount]);
                phases[2 * h] = _mm_cvtps_pd (four);
                phases[2 * h + 1] = _mm_cvtps_pd (_mm_movehl_ps (four, four));
            }

            fastSinLanesInterleaved<4> (phases);

            for (std::size_t h = 0; h < 2; ++h)
                storeLanes (&s.perSampleC[(size_t) i + h * floatLaneCount],
                            _mm_movelh_ps (_mm_cvtpd_ps (phases[2 * h]), _mm_cvtpd_ps (phases[2 * h + 1])));
        }
    }
    else if constexpr (engine == engines::futureAdviser)
    {
        // The highs' share: the mean |high| over the mean |low| + mean |high| of the channels.
        const FloatLanes count = splatLanes (float (numChannels));

        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const auto at = (std::size_t) i;
            FloatLanes sumLow = splatLanes (0.0f), sumHigh = splatLanes (0.0f);

            for (int c = 0; c < numChannels; ++c)
            {
                const FloatLanes low = loadLanes (&s.low[(size_t) c][at]);
                sumLow += personality::absLanes (low);
                sumHigh += personality::absLanes (loadLanes (&s.dry[(size_t) c][at]) - low);
            }

            storeLanes (&s.perSampleB[at], (sumHigh / count) / (sumLow / count + sumHigh / count + splatLanes (0.000001f)));
        }
    }
}

template void VellPersonalityProcessor::analyseChunk<0, 1> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<0, 2> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<1, 1> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<1, 2> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<2, 1> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<2, 2> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<3, 1> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<3, 2> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<4, 1> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::analyseChunk<4, 2> (float* const*, int, int, int, const BlockCoefficients&) noexcept;
template void VellPersonalityProcessor::sanitiseChunk<1> (float* const*, int, int) noexcept;
template void VellPersonalityProcessor::sanitiseChunk<2> (float* const*, int, int) noexcept;
} // namespace zvvell::effects
