#include "engine/PersonalityBlock.h"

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
// at a time: (v - v) == 0 holds exactly for the finite values.
template <int numChannels>
void VellPersonalityProcessor::sanitiseChunk (float* const* channel, int offset, int numSamples) noexcept
{
    auto& s = scratch;
    int i = 0;

    for (; i + floatLaneCount <= numSamples; i += floatLaneCount)
    {
        FloatLanes dry[2];

        for (int c = 0; c < numChannels; ++c)
        {
            const FloatLanes v = loadLanes (channel[c] + offset + i);
            dry[c] = _mm_and_ps (_mm_cmpeq_ps (v - v, splatLanes (0.0f)), v);
            storeLanes (&s.dry[(size_t) c][(size_t) i], dry[c]);
        }

        storeLanes (&s.mono[(size_t) i], numChannels > 1 ? (dry[0] + dry[1]) / splatLanes (2.0f) : dry[0]);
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
    }
}

// The shared analysis of a chunk: the envelopes, the onset detector (which fires the JOKER
// gestures), brightness and intensity, the low split and the history. Stores the sanitised input,
// the lows and what the engine reads per sample in the scratch, and advances the JOKER gesture
// counters and the oscillator.
//
// Filters of the same form run side by side in the lanes of one register, each lane exactly as its
// scalar step would: the brightness detector's first low-pass and the two low splits
// (state += (input - state) g), and the four envelope followers ((1 - c) input + c env).
template <int engine, int numChannels>
void VellPersonalityProcessor::analyseChunk (float* const* channel, int offset, int numSamples, int blockNote,
                                             const BlockCoefficients& k) noexcept
{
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
    float noiseFloor = onsetNoiseFloor, bright = brightness, intens = intensity, rs = rise, th = thr;
    bool active = onsetActive, armed = onsetArmed;
    double phase = oscPhase;
    float envelope = gestureEnv;
    int counter = gestureCounter, remaining = gestureRemaining, kind = lastGesture;

    const float gBright = k.gBright, noiseFloorDecay = k.noiseFloorDecay, brightStep = 1.0f - k.brightDecay,
                intensityStep = 1.0f - k.intensityDecay, dynamicShare = k.dynamicShare;
    const bool tiltOn = k.tiltOn, levelAboveFloor = k.levelAboveFloor;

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
        const float x = s.mono[si];
        const float ax = std::abs (x);
        const float dry0 = s.dry[0][si], dry1 = numChannels > 1 ? s.dry[1][si] : 0.0f;

        inputLp += (FloatLanes { x, dry0, dry1, 0.0f } - inputLp) * inputLpGain;

        // Brightness detector: the signal above two 180 Hz low-passes against the whole signal.
        const float h1 = x - inputLp[0];
        lp2 += (h1 - lp2) * gBright;

        const FloatLanes envInput { std::abs (h1 - lp2), ax, ax, ax };
        const FloatLanes c = personality::selectLanes (_mm_cmpgt_ps (envInput, env), attack, release);
        env = (splatLanes (1.0f) - c) * envInput + c * env;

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

        // The lows of the split.
        const float low0 = inputLp[1], low1 = inputLp[2];
        s.low[0][si] = low0;

        if constexpr (numChannels > 1)
            s.low[1][si] = low1;

        const float r = rs / (slow + 0.00001f);

        float B = clamp01 (1.55f * env[0] / (env[1] + 0.00001f) + 0.08f * clamp01 (0.2f * r));

        if (tiltOn)
            B = 0.45f * B + 0.55f * k.tilt;

        if (active || levelAboveFloor)
            bright += (B - bright) * brightStep;
        else
            bright += (0.5f - bright) * 0.08f * brightStep;

        intens += (clamp01 (dynamicShare + 0.08f * r) - intens) * intensityStep;

        // What the engine reads per sample.
        if constexpr (engine == engines::tequila)
        {
            s.perSampleA[si] = slow;
        }
        else if constexpr (engine == engines::aiMentor)
        {
            // The slow envelope, r and whether the leveller sets its target on this sample.
            s.perSampleA[si] = slow;
            s.perSampleC[si] = r;
            s.flags[si] = active && slow > 0.8f * th ? 1 : 0;
        }
        else if constexpr (engine == engines::joker)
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
        else if constexpr (engine == engines::futureAdviser)
        {
            // r; the delayed highs and the highs' share after the loop.
            s.perSampleC[si] = r;
        }
        else
        {
            // Brightness and intensity.
            s.perSampleA[si] = bright;
            s.perSampleB[si] = intens;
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
    brightness = bright;
    intensity = intens;
    rise = rs;
    thr = th;
    onsetActive = active;
    onsetArmed = armed;
    oscPhase = phase;
    gestureEnv = envelope;
    gestureCounter = counter;
    gestureRemaining = remaining;

    const int lanes = personality::wholeLanes (numSamples);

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

        // writePos is within 0..L-1 and the delay within 1..L-1.
        int writePos = historyWrite;

        for (int i = 0; i < numSamples; ++i)
        {
            if constexpr (engine == engines::futureAdviser)
            {
                int readIndex = writePos - k.delay;
                if (readIndex < 0)
                    readIndex += historyLength;

                s.perSampleA[(size_t) i] = historyData[readIndex];
            }

            historyData[writePos] = s.mono[(size_t) i];

            if (++writePos == historyLength)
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
        // The oscillator's sine of each phase as fastSin gives it, four phases at a time.
        for (int i = 0; i < lanes; i += floatLaneCount)
        {
            const FloatLanes phases = loadLanes (&s.perSampleC[(size_t) i]);
            const DoubleLanes first = fastSinLanes (_mm_cvtps_pd (phases));
            const DoubleLanes second = fastSinLanes (_mm_cvtps_pd (_mm_movehl_ps (phases, phases)));
            storeLanes (&s.perSampleC[(size_t) i], _mm_movelh_ps (_mm_cvtpd_ps (first), _mm_cvtpd_ps (second)));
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
