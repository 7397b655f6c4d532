#pragma once

// What the personality stage's files share: the per-block coefficients, the small sample helpers
// and their four-lane forms. Only the stage's own files include it.

#include "engine/frame/EngineTables.h"
#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/personality/VellPersonalityProcessor.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace zvvell::effects
{
// Everything the samples of one block share, computed once per block (in double, stored as single).
struct VellPersonalityProcessor::BlockCoefficients
{
    int numChannels = 1;
    int delay = 1;
    bool tiltOn = false;
    bool levelAboveFloor = false;
    float tilt = 0.5f;
    float dynamicShare = 0.0f;
    double phaseIncrement = 0.0;

    // The macros the engines read per sample.
    float T = 0, W = 0, X = 0;

    float gBright = 0, highAttack = 0, highRelease = 0, fastAttack = 0, fastRelease = 0, slowAttack = 0,
          slowRelease = 0, noiseFloorDecay = 0, gSplit = 0, brightDecay = 0, intensityDecay = 0;

    // TEQUILA
    float tqBias = 0, tqDrive = 0, tqT0 = 0, tqSlope = 0, tqTransient = 0, tqTone = 0, tqDc = 0, tqScale = 0,
          tqMix = 0, tqEScale = 0;
    // AI MENTOR
    float mentorFast = 0, mentorSlow = 0, mentorHigh = 0, mentorTarget = 0;
    // JOKER
    std::array<float, engines::numJokerGestures> gestureDecay {};
    float rampStart = 0, rampLength = 1, jkDrive = 1, jkSatScale = 0, jkMixBase = 0, jkDepthBase = 0;
    int holdLength = 2;
    // FUTURE ADVISER
    float futureHigh = 0, futureWidth = 0, ftWarmDrive = 1, ftHarmDrive = 1, ftMix = 0, ftSideGain = 0;
    // N.I.N.A.
    float profileOffset = 0, ninaBody = 0, ninaHigh = 0, ninaDrive = 1, ninaWet = 0;
};


// The brightness and intensity followers, one sample at a time, from the targets and steps the
// analysis stores per sample: bright += ((target - bright) step) (1 - brightDecay) (a step of 1
// leaves the product as it is), intens += (target - intens) (1 - intensityDecay). Their chain of
// four dependent operations per sample is the longest of the stage, so each engine runs it inside
// a loop of its own over the samples, where it overlaps that loop's filters.
struct VellPersonalityProcessor::Followers
{
    VellPersonalityProcessor& stage;
    float bright = stage.brightness, intens = stage.intensity;
    const float brightStep, intensityStep;

    Followers (VellPersonalityProcessor& s, const BlockCoefficients& k) noexcept
        : stage (s), brightStep (1.0f - k.brightDecay), intensityStep (1.0f - k.intensityDecay)
    {
    }

    void step (std::size_t i) noexcept
    {
        const auto& s = stage.scratch;
        bright += ((s.brightTarget[i] - bright) * s.brightStep[i]) * brightStep;
        intens += (s.intensityTarget[i] - intens) * intensityStep;
    }

    // step() for a chunk whose brightness steps are all 1 (see allStepsOne): the product with the
    // step leaves its operand as it is, so this is the same sum one multiplication shorter.
    void stepWithStepOne (std::size_t i) noexcept
    {
        const auto& s = stage.scratch;
        bright += (s.brightTarget[i] - bright) * brightStep;
        intens += (s.intensityTarget[i] - intens) * intensityStep;
    }

    // Whether the brightness step is 1 on each of the chunk's first n samples (while an onset is
    // active or the level is above the floor).
    bool allStepsOne (int n) const noexcept
    {
        const auto& steps = stage.scratch.brightStep;
        FloatLanes ones = _mm_cmpeq_ps (splatLanes (1.0f), splatLanes (1.0f));
        int i = 0;

        for (; i + floatLaneCount <= n; i += floatLaneCount)
            ones = _mm_and_ps (ones, _mm_cmpeq_ps (loadLanes (&steps[(std::size_t) i]), splatLanes (1.0f)));

        bool all = _mm_movemask_ps (ones) == 0xf;

        for (; i < n; ++i)
            all = all && steps[(std::size_t) i] == 1.0f;

        return all;
    }

    // step (i), or stepWithStepOne (i) where the loop is compiled for a chunk whose steps are all 1.
    template <bool stepsOne>
    void stepFor (std::size_t i) noexcept
    {
        if constexpr (stepsOne)
            stepWithStepOne (i);
        else
            step (i);
    }

    // Runs loop (std::true_type {}) when every brightness step of the chunk's first n samples is 1,
    // else loop (std::false_type {}): an engine's loop over the followers, compiled once for each,
    // takes decltype (stepsOne)::value to stepFor.
    template <typename Loop>
    void runForSteps (int n, Loop&& loop) const noexcept
    {
        if (allStepsOne (n))
            loop (std::true_type {});
        else
            loop (std::false_type {});
    }

    // Puts the followers' state back into the stage (after the last sample of the chunk).
    void finish() noexcept
    {
        stage.brightness = bright;
        stage.intensity = intens;
    }
};

namespace personality
{
inline float clamp01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }

// An output sample limited to -2..2; a NaN becomes silence.
inline float limitOutput (float y) noexcept
{
    if (y > 2.0f)
        return 2.0f;
    if (y < -2.0f)
        return -2.0f;
    return y == y ? y : 0.0f;
}

inline float sign (float v) noexcept { return float ((v > 0.0f) - (v < 0.0f)); }

// The lane forms below pick their operands exactly as std::max, std::min and std::clamp do, NaN
// included (the first operand of max_ps/min_ps is returned when the comparison holds).
inline FloatLanes maxLanes (FloatLanes a, FloatLanes b) noexcept { return _mm_max_ps (b, a); } // a < b ? b : a
inline FloatLanes minLanes (FloatLanes a, FloatLanes b) noexcept { return _mm_min_ps (b, a); } // b < a ? b : a

inline FloatLanes clampLanes (FloatLanes v, float lo, float hi) noexcept // v < lo ? lo : hi < v ? hi : v
{
    return _mm_min_ps (splatLanes (hi), _mm_max_ps (splatLanes (lo), v));
}

// mask ? a : b, lane by lane, for a mask from a comparison.
inline FloatLanes selectLanes (FloatLanes mask, FloatLanes a, FloatLanes b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

inline FloatLanes absLanes (FloatLanes v) noexcept { return _mm_andnot_ps (splatLanes (-0.0f), v); }

// The number of values that whole lanes cover for n values: the scratch arrays are a whole number
// of lanes long, so a pass may run over the spare values at the end of a chunk and ignore them.
inline int wholeLanes (int n) noexcept { return (n + floatLaneCount - 1) & ~(floatLaneCount - 1); }

// data[i] := tanh (data[i]) for the first n values, four at a time.
inline void tanhInPlace (float* data, int n) noexcept
{
    for (int i = 0; i < wholeLanes (n); i += floatLaneCount)
        storeLanes (data + i, tanhLanes (loadLanes (data + i)));
}

// limitOutput of four samples.
inline FloatLanes limitOutputLanes (FloatLanes y) noexcept
{
    const FloatLanes inRange = _mm_and_ps (_mm_cmpord_ps (y, y), y);
    return selectLanes (_mm_cmpgt_ps (y, splatLanes (2.0f)), splatLanes (2.0f),
                        selectLanes (_mm_cmplt_ps (y, splatLanes (-2.0f)), splatLanes (-2.0f), inRange));
}

// out[i] := limitOutput (y[i]) for i < n (whole lanes, then the rest one by one).
inline void writeLimited (float* out, const float* y, int n) noexcept
{
    int i = 0;

    for (; i + floatLaneCount <= n; i += floatLaneCount)
        storeLanes (out + i, limitOutputLanes (loadLanes (y + i)));

    for (; i < n; ++i)
        out[i] = limitOutput (y[i]);
}

// std::max (amax, a) over the lanes of a that stand for samples below n (a lane past the end of
// the chunk counts as 0, which never raises amax: the activity values are never below 0).
inline FloatLanes maxOfSamples (FloatLanes amax, FloatLanes a, int i, int n) noexcept
{
    const __m128i index = _mm_add_epi32 (_mm_set1_epi32 (i), _mm_setr_epi32 (0, 1, 2, 3));
    const FloatLanes inChunk = _mm_castsi128_ps (_mm_cmplt_epi32 (index, _mm_set1_epi32 (n)));
    return maxLanes (amax, _mm_and_ps (inChunk, a));
}

inline float maxOfLanes (float amax, FloatLanes lanes) noexcept
{
    for (int j = 0; j < floatLaneCount; ++j)
        amax = std::max (amax, lanes[j]);

    return amax;
}

// Two channels side by side: the values of one sample for channels 0 and 1 in lanes 0 and 1 (lanes 2
// and 3 are not used). With one channel, channel 0 stands in both.
inline FloatLanes loadPair (const float* p) noexcept { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))); }
inline void storePair (float* p, FloatLanes v) noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }

// Four samples of channels 0 and 1 into pairs[0..7] as 0 1 0 1 ...
inline void storeInterleaved (float* pairs, FloatLanes c0, FloatLanes c1) noexcept
{
    storeLanes (pairs, _mm_unpacklo_ps (c0, c1));
    storeLanes (pairs + floatLaneCount, _mm_unpackhi_ps (c0, c1));
}

// Four samples of one value shared by both channels, doubled to stand beside the pairs: the first
// two samples' (a a b b) and the last two's (c c d d).
inline FloatLanes firstPairs (FloatLanes v) noexcept { return _mm_unpacklo_ps (v, v); }
inline FloatLanes secondPairs (FloatLanes v) noexcept { return _mm_unpackhi_ps (v, v); }

// Channel 0's and channel 1's values of four samples from pairs[0..7].
inline FloatLanes channel0Of (const float* pairs) noexcept
{
    return _mm_shuffle_ps (loadLanes (pairs), loadLanes (pairs + floatLaneCount), _MM_SHUFFLE (2, 0, 2, 0));
}

inline FloatLanes channel1Of (const float* pairs) noexcept
{
    return _mm_shuffle_ps (loadLanes (pairs), loadLanes (pairs + floatLaneCount), _MM_SHUFFLE (3, 1, 3, 1));
}

// out[i] := limitOutput of channel `c`'s values in pairs (see storeInterleaved) for i < n.
inline void writeLimitedFromPairs (float* out, const float* pairs, int c, int n) noexcept
{
    int i = 0;

    for (; i + floatLaneCount <= n; i += floatLaneCount)
        storeLanes (out + i, limitOutputLanes (c == 0 ? channel0Of (pairs + 2 * i) : channel1Of (pairs + 2 * i)));

    for (; i < n; ++i)
        out[i] = limitOutput (pairs[2 * i + c]);
}

// The stage's tanh for single values (its per-block constants): the same curve as the lanes, so
// that a constant and the samples it is taken from line up exactly.
inline float tanhOf (float x) noexcept { return tanhLanes (splatLanes (x))[0]; }
} // namespace personality
} // namespace zvvell::effects
