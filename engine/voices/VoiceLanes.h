#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/dsp/TptLowPass.h"
#include "engine/voices/VoiceEnvelope.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

// The lane machinery of the synthesiser voices' fast path (VellVoice::renderVoices): four voices
// step together, one to each lane of a register. Each piece does what the plain voice loop does
// for one voice, in the same operations, so every lane's result equals that loop's to the bit.
namespace zvvell::effects::voicelanes
{
// The samples a pass takes at a time. Each chunk has a fixed cost (setting up the filters and the
// adds, the envelopes' steady check), so 64 measured cheaper than 32 at 128-sample host blocks.
// The pass's arrays take about 30 KB of the audio thread's stack.
inline constexpr int chunkSize = 64;
inline constexpr int lanesPerGroup = 4;
inline constexpr int groupsPerPass = 3;

inline FloatLanes selectLanes (IntLanes mask, FloatLanes yes, FloatLanes no) noexcept
{
    return (FloatLanes) (((IntLanes) yes & mask) | ((IntLanes) no & ~mask));
}

//==============================================================================
// juce::Random's generator: seed' = (seed x 0x5deece66d + 11) mod 2^48. j steps at once are one
// such step with other constants, seed_j = (a_j seed + c_j) mod 2^48 (a_j = a^j, c_j = c (a^(j-1)
// + .. + a + 1)), so the seeds of a whole chunk follow from its first without a chain of steps.
struct RandomJump
{
    std::uint64_t multiplier, increment;
};

inline constexpr std::uint64_t randomMask = (std::uint64_t (1) << 48) - 1;

template <std::size_t steps>
constexpr std::array<RandomJump, steps + 1> randomJumps() noexcept
{
    std::array<RandomJump, steps + 1> jumps {};
    jumps[0] = { 1, 0 };

    for (std::size_t j = 1; j <= steps; ++j)
        jumps[j] = { (jumps[j - 1].multiplier * 0x5deece66dULL) & randomMask, (jumps[j - 1].increment * 0x5deece66dULL + 11) & randomMask };

    return jumps;
}

// jumps[j]: j steps of the generator, for j up to a chunk.
inline constexpr auto chunkRandomJumps = randomJumps<(std::size_t) chunkSize>();

inline std::uint64_t jumpRandomSeed (std::uint64_t seed, const RandomJump& jump) noexcept
{
    return (seed * jump.multiplier + jump.increment) & randomMask;
}

// jumpRandomSeed for two seeds, one to each 64-bit half. The product is formed from 32-bit halves;
// the high halves' product only reaches bits past 63, which are not kept.
inline __m128i jumpRandomSeeds (__m128i seed, const RandomJump& jump) noexcept
{
    const __m128i low = _mm_set1_epi64x ((long long) (jump.multiplier & 0xffffffffu));
    const __m128i high = _mm_set1_epi64x ((long long) (jump.multiplier >> 32));
    const __m128i cross = _mm_add_epi64 (_mm_mul_epu32 (_mm_srli_epi64 (seed, 32), low), _mm_mul_epu32 (seed, high));
    const __m128i sum = _mm_add_epi64 (_mm_add_epi64 (_mm_mul_epu32 (seed, low), _mm_slli_epi64 (cross, 32)),
                                       _mm_set1_epi64x ((long long) jump.increment));
    return _mm_and_si128 (sum, _mm_set1_epi64x ((long long) randomMask));
}

// juce::Random::nextFloat of four generators from the 32 bits each step gives, already rounded to
// the nearest float: over 2^32 (an exact scaling), 1 itself moved just below.
inline FloatLanes nextFloatLanes (FloatLanes roundedBits) noexcept
{
    const FloatLanes value = roundedBits * (1.0f / 4294967296.0f);
    return selectLanes (value == 1.0f, FloatLanes {} + (1.0f - std::numeric_limits<float>::epsilon()), value);
}

// nextFloatLanes from the 32 bits themselves (read as unsigned).
inline FloatLanes randomFloatLanes (IntLanes bits) noexcept
{
    return nextFloatLanes (zvvell::effects::uint32ToFloatLanes (bits));
}

// nextFloat of four generators whose seeds (two to a register) have just stepped: bits 16..47.
inline FloatLanes randomFloatLanes (__m128i seeds01, __m128i seeds23) noexcept
{
    const __m128 bits01 = _mm_castsi128_ps (_mm_srli_epi64 (seeds01, 16));
    const __m128 bits23 = _mm_castsi128_ps (_mm_srli_epi64 (seeds23, 16));
    return randomFloatLanes ((IntLanes) _mm_castps_si128 (_mm_shuffle_ps (bits01, bits23, _MM_SHUFFLE (2, 0, 2, 0))));
}

//==============================================================================
// Four voices' envelopes (VoiceEnvelope) stepped together. Every stage is a step to a target:
// attack adds its rate until the level reaches 1, decay and release subtract theirs until it falls
// to the sustain level or 0, where the level is set to the target and the next stage begins;
// sustain and idle ("steady") hold their target, the sustain level or 0. The operations are the
// envelope's own (adding the negated rate is the same as subtracting it), so each lane gives
// VoiceEnvelope::getNextSample's levels to the bit.
struct EnvelopeLanes
{
    using Stage = VoiceEnvelope::Stage;

    IntLanes stage {};
    FloatLanes level {};
    FloatLanes attackRate {}, decayRate {}, releaseRate {}, sustain {};
    IntLanes afterAttack {};

    // The current stage of each lane as a step to a target (a lane given no envelope stays idle).
    FloatLanes step {}, target {};
    IntLanes rising {}, falling {}, steady { -1, -1, -1, -1 };

    void load (int lane, const VoiceEnvelope& envelope) noexcept
    {
        level[lane] = envelope.getLevel();
        attackRate[lane] = envelope.getAttackRate();
        decayRate[lane] = envelope.getDecayRate();
        releaseRate[lane] = envelope.getReleaseRate();
        sustain[lane] = envelope.getParameters().sustain;
        afterAttack[lane] = (std::int32_t) envelope.stageAfterAttack();
        enter (lane, envelope.getStage());
    }

    void store (int lane, VoiceEnvelope& envelope) const noexcept
    {
        envelope.resume ((Stage) stage[lane], level[lane]);
    }

    void enter (int lane, Stage newStage) noexcept
    {
        stage[lane] = (std::int32_t) newStage;
        rising[lane] = newStage == Stage::attack ? -1 : 0;
        falling[lane] = newStage == Stage::decay || newStage == Stage::release ? -1 : 0;
        steady[lane] = newStage == Stage::idle || newStage == Stage::sustain ? -1 : 0;

        switch (newStage)
        {
            case Stage::attack: step[lane] = attackRate[lane]; target[lane] = 1.0f; break;
            case Stage::decay: step[lane] = -decayRate[lane]; target[lane] = sustain[lane]; break;
            case Stage::sustain: step[lane] = 0.0f; target[lane] = sustain[lane]; break;
            case Stage::release: step[lane] = -releaseRate[lane]; target[lane] = 0.0f; break;
            case Stage::idle: step[lane] = 0.0f; target[lane] = 0.0f; break;
        }
    }

    // Steps every lane `length` times, the levels into out[k]. idleAt[l] is set to the number of
    // samples lane l took to be idle (1 when it was idle already: an idle envelope's one sample),
    // or 0 when it stays active through the chunk. When every lane holds steady, the chunk is
    // filled with the targets without stepping.
    void run (int length, FloatLanes* out, int* idleAt) noexcept
    {
        for (int l = 0; l < lanesPerGroup; ++l)
            idleAt[l] = stage[l] == (std::int32_t) Stage::idle ? 1 : 0;

        // A steady lane gives its target from its first sample on; from there it steps by 0.
        level = selectLanes (steady, target, level);

        if (_mm_movemask_ps ((__m128) steady) == 0xf)
        {
            // Through a local: out might alias the members, and the fill would read level again
            // for every sample.
            const FloatLanes held = level;
            std::fill (out, out + length, held);
            return;
        }

        // The chain in locals (out might alias the members), taken up again after a stage change.
        // Between stage changes each sample is one add; the crossing test stays off the chain.
        FloatLanes current = level, stepNow = step, targetNow = target;
        IntLanes risingNow = rising, fallingNow = falling;

        for (int k = 0; k < length; ++k)
        {
            current = current + stepNow;
            const IntLanes crossed = (risingNow & (current >= targetNow)) | (fallingNow & (current <= targetNow));

            if (_mm_movemask_ps ((__m128) crossed) != 0)
            {
                current = selectLanes (crossed, targetNow, current);

                for (int l = 0; l < lanesPerGroup; ++l)
                {
                    if (crossed[l] == 0)
                        continue;

                    const auto from = (Stage) stage[l];
                    enter (l, from == Stage::attack ? (Stage) afterAttack[l] : (from == Stage::decay ? Stage::sustain : Stage::idle));

                    if (from == Stage::release)
                        idleAt[l] = k + 1;
                }

                out[k] = current;
                current = selectLanes (crossed & steady, target, current);
                stepNow = step;
                targetNow = target;
                risingNow = rising;
                fallingNow = falling;
                continue;
            }

            out[k] = current;
        }

        level = current;
    }
};

//==============================================================================
// A voice's oscillator and noise state as its envelope ended.
struct EndState
{
    double phase = 0.0, subPhase = 0.0;
    float noise = 0.0f;
    juce::int64 seed = 0;
};

// Four voices' state in the fast path, one to each lane, kept from chunk to chunk: the phases in
// double precision (two lanes to a register, as the plain loop keeps them), the noise generators'
// seeds (two to a register), the smoothed noise and the envelopes. A voice whose envelope ends
// stops `playing`, its state as it ended in `ended`; its lane runs on unread.
struct GroupLanes
{
    __m128d phase[2] {}, subPhase[2] {}, increment[2] {}, subIncrement[2] {};
    __m128i seeds[2] {};
    FloatLanes noise {};
    EnvelopeLanes envelope;
    bool playing[lanesPerGroup] {};
    EndState ended[lanesPerGroup];

    static double laneOf (const __m128d* pairs, int lane) noexcept
    {
        alignas (16) double values[2];
        _mm_store_pd (values, pairs[lane / 2]);
        return values[lane % 2];
    }

    std::uint64_t seedOf (int lane) const noexcept
    {
        alignas (16) std::uint64_t values[2];
        _mm_store_si128 (reinterpret_cast<__m128i*> (values), seeds[lane / 2]);
        return values[lane % 2];
    }

    // The state of a lane still playing.
    EndState current (int lane) const noexcept
    {
        return { laneOf (phase, lane), laneOf (subPhase, lane), noise[lane], (juce::int64) seedOf (lane) };
    }
};

// A group's chunk: sample k of the voice in lane l at [k][l].
struct GroupChunk
{
    FloatLanes envelope[chunkSize];
    FloatLanes signal[chunkSize]; // the saturation's output, then the filter's
    int length[lanesPerGroup] {};
};


// The sequential part of the fast path: the phases, noise and envelopes of four voices advanced
// sample by sample, as the plain loop advances them, into [k] of the arrays.
struct GroupInputs
{
    FloatLanes phase[chunkSize], subPhase[chunkSize], saw[chunkSize], noise[chunkSize];
};

// The phases each sample starts from, [k][l] for lane l (chunkSize + 1 of them: the last is where
// the chunk leaves them).
struct GroupPhases
{
    alignas (32) double phase[chunkSize + 1][lanesPerGroup];
    alignas (32) double subPhase[chunkSize + 1][lanesPerGroup];
};

// The phases of a pair of lanes advanced by their increments and wrapped to 0..2 pi (rarely
// needed: then both lanes go through wrapPhase, which leaves a phase below 2 pi as it is).
inline __m128d advancePhasePair (__m128d phase, __m128d increment) noexcept
{
    const __m128d next = _mm_add_pd (phase, increment);

    if (_mm_movemask_pd (_mm_cmpge_pd (next, _mm_set1_pd (twoPi))) == 0)
        return next;

    alignas (16) double values[2];
    _mm_store_pd (values, next);
    return _mm_set_pd (wrapPhase (values[1]), wrapPhase (values[0]));
}

// The oscillators and noise of `count` groups over `length` samples: the noise, the phases and
// the sawtooth (phase / pi - 1 in double precision) as floats into in[q], each rounded as the plain
// loop rounds it; the phases each sample starts from (and the one after the last) into phases[q]
// when `keepPhases` (a voice ends in the chunk). The noise generators jump to each sample's seed
// (no chain of steps), and the groups' sequential chains, each lane's noise smoothing and phases,
// run side by side in one loop, so that their latencies overlap. Leaves the groups' noise and
// phases where the chunk ends; their seeds are left to the caller.
template <int count>
inline void advanceOscillators (GroupLanes* groups, int length, GroupInputs* in, GroupPhases* phases, bool keepPhases) noexcept
{
    constexpr auto n = (std::size_t) count;
    FloatLanes noise[n];
    __m128d phase[n][2], subPhase[n][2];
    const __m128d piLanes = _mm_set1_pd (pi), one = _mm_set1_pd (1.0);

#pragma GCC unroll 3
    for (int q = 0; q < count; ++q)
    {
        noise[q] = groups[q].noise;

        for (int h = 0; h < 2; ++h)
        {
            phase[q][h] = groups[q].phase[h];
            subPhase[q][h] = groups[q].subPhase[h];
        }
    }

    for (int k = 0; k < length; ++k)
    {
        const auto& jump = chunkRandomJumps[(std::size_t) k + 1];

#pragma GCC unroll 3
        for (int q = 0; q < count; ++q)
        {
            auto& g = groups[q];
            const FloatLanes r = randomFloatLanes (jumpRandomSeeds (g.seeds[0], jump), jumpRandomSeeds (g.seeds[1], jump));
            noise[q] = 0.82f * noise[q] + 0.18f * (2.0f * r - 1.0f);
            in[q].noise[k] = noise[q];

            if (keepPhases)
            {
                for (int h = 0; h < 2; ++h)
                {
                    _mm_store_pd (phases[q].phase[k] + 2 * h, phase[q][h]);
                    _mm_store_pd (phases[q].subPhase[k] + 2 * h, subPhase[q][h]);
                }
            }

            in[q].phase[k] = toFloatLanes (phase[q][0], phase[q][1]);
            in[q].subPhase[k] = toFloatLanes (subPhase[q][0], subPhase[q][1]);
            in[q].saw[k] = toFloatLanes (_mm_sub_pd (_mm_div_pd (phase[q][0], piLanes), one), _mm_sub_pd (_mm_div_pd (phase[q][1], piLanes), one));

            for (int h = 0; h < 2; ++h)
            {
                phase[q][h] = advancePhasePair (phase[q][h], g.increment[h]);
                subPhase[q][h] = advancePhasePair (subPhase[q][h], g.subIncrement[h]);
            }
        }
    }

#pragma GCC unroll 3
    for (int q = 0; q < count; ++q)
    {
        groups[q].noise = noise[q];

        for (int h = 0; h < 2; ++h)
        {
            _mm_store_pd (phases[q].phase[length] + 2 * h, phase[q][h]);
            _mm_store_pd (phases[q].subPhase[length] + 2 * h, subPhase[q][h]);
            groups[q].phase[h] = phase[q][h];
            groups[q].subPhase[h] = subPhase[q][h];
        }
    }
}

// Every lane through wrapPhase.
__attribute__ ((target ("avx"), noinline)) inline __m256d wrapPhasesAvx (__m256d phases) noexcept
{
    alignas (32) double values[lanesPerGroup];
    _mm256_store_pd (values, phases);
    return _mm256_setr_pd (wrapPhase (values[0]), wrapPhase (values[1]), wrapPhase (values[2]), wrapPhase (values[3]));
}

// advanceOscillators with four lanes to a register: the seeds' 64-bit products, the phases and
// the sawtooth's division, in the same operations (the results are the same to the bit). Call it
// only when the processor has AVX2 (processorHasAvx2).
template <int count>
__attribute__ ((target ("avx2"))) inline void advanceOscillatorsAvx2 (GroupLanes* groups, int length, GroupInputs* in, GroupPhases* phases,
                                                                      bool keepPhases) noexcept
{
    const __m256i mask = _mm256_set1_epi64x ((long long) randomMask);
    const __m256i exponent = _mm256_set1_epi64x (0x4330000000000000LL); // 2^52, as the bits of a double
    const __m256d twoTo52 = _mm256_set1_pd (4503599627370496.0);

    __m256i seeds[(std::size_t) count], seedsHigh[(std::size_t) count];

#pragma GCC unroll 3
    for (int q = 0; q < count; ++q)
    {
        seeds[q] = _mm256_set_m128i (groups[q].seeds[1], groups[q].seeds[0]);
        seedsHigh[q] = _mm256_srli_epi64 (seeds[q], 32);
    }

    constexpr auto n = (std::size_t) count;
    FloatLanes noise[n];
    __m256d phase[n], subPhase[n], increment[n], subIncrement[n];

#pragma GCC unroll 3
    for (int q = 0; q < count; ++q)
    {
        noise[q] = groups[q].noise;
        phase[q] = _mm256_set_m128d (groups[q].phase[1], groups[q].phase[0]);
        subPhase[q] = _mm256_set_m128d (groups[q].subPhase[1], groups[q].subPhase[0]);
        increment[q] = _mm256_set_m128d (groups[q].increment[1], groups[q].increment[0]);
        subIncrement[q] = _mm256_set_m128d (groups[q].subIncrement[1], groups[q].subIncrement[0]);
    }

    const __m256d limit = _mm256_set1_pd (twoPi), piLanes = _mm256_set1_pd (pi), one = _mm256_set1_pd (1.0);

    for (int k = 0; k < length; ++k)
    {
        const auto& jump = chunkRandomJumps[(std::size_t) k + 1];
        const __m256i low = _mm256_set1_epi64x ((long long) (jump.multiplier & 0xffffffffu));
        const __m256i high = _mm256_set1_epi64x ((long long) (jump.multiplier >> 32));
        const __m256i increments = _mm256_set1_epi64x ((long long) jump.increment);

#pragma GCC unroll 3
        for (int q = 0; q < count; ++q)
        {
            const __m256i cross = _mm256_add_epi64 (_mm256_mul_epu32 (seedsHigh[q], low), _mm256_mul_epu32 (seeds[q], high));
            const __m256i sum = _mm256_add_epi64 (_mm256_add_epi64 (_mm256_mul_epu32 (seeds[q], low), _mm256_slli_epi64 (cross, 32)), increments);
            // nextFloat's 32 bits (16..47) made a double exactly (below the 2^52 exponent, less 2^52),
            // then rounded to float once, as the 32-bit integer converts (randomFloatLanes in doubles).
            const __m256i bits = _mm256_srli_epi64 (_mm256_and_si256 (sum, mask), 16);
            const __m256d exact = _mm256_sub_pd (_mm256_castsi256_pd (_mm256_or_si256 (bits, exponent)), twoTo52);
            const FloatLanes r = nextFloatLanes ((FloatLanes) _mm256_cvtpd_ps (exact));
            noise[q] = 0.82f * noise[q] + 0.18f * (2.0f * r - 1.0f);
            in[q].noise[k] = noise[q];

            if (keepPhases)
            {
                _mm256_store_pd (phases[q].phase[k], phase[q]);
                _mm256_store_pd (phases[q].subPhase[k], subPhase[q]);
            }

            in[q].phase[k] = _mm256_cvtpd_ps (phase[q]);
            in[q].subPhase[k] = _mm256_cvtpd_ps (subPhase[q]);
            in[q].saw[k] = _mm256_cvtpd_ps (_mm256_sub_pd (_mm256_div_pd (phase[q], piLanes), one));

            phase[q] = _mm256_add_pd (phase[q], increment[q]);
            subPhase[q] = _mm256_add_pd (subPhase[q], subIncrement[q]);

            if (_mm256_movemask_pd (_mm256_or_pd (_mm256_cmp_pd (phase[q], limit, _CMP_GE_OQ), _mm256_cmp_pd (subPhase[q], limit, _CMP_GE_OQ))) != 0)
            {
                phase[q] = wrapPhasesAvx (phase[q]);
                subPhase[q] = wrapPhasesAvx (subPhase[q]);
            }
        }
    }

#pragma GCC unroll 3
    for (int q = 0; q < count; ++q)
    {
        _mm256_store_pd (phases[q].phase[length], phase[q]);
        _mm256_store_pd (phases[q].subPhase[length], subPhase[q]);
        groups[q].noise = noise[q];
        groups[q].phase[0] = _mm256_castpd256_pd128 (phase[q]);
        groups[q].phase[1] = _mm256_extractf128_pd (phase[q], 1);
        groups[q].subPhase[0] = _mm256_castpd256_pd128 (subPhase[q]);
        groups[q].subPhase[1] = _mm256_extractf128_pd (subPhase[q], 1);
    }
}

// Advances `count` groups (up to groupsPerPass) by `length` samples: the envelopes into each
// chunk's envelope and lengths (how many samples each lane plays: `length`, fewer when its
// envelope ends, 0 when it is not playing), the phases, sawtooth and noise into `in`, with the
// AVX2 kernel when `avx2`. A voice whose envelope ends plays that sample and no more: it stops
// playing, its state kept as it stood then.
inline void advanceGroups (GroupLanes* groups, int count, int length, GroupInputs* in, GroupChunk* chunks, bool avx2) noexcept
{
    int idleAt[groupsPerPass][lanesPerGroup];
    GroupPhases phases[groupsPerPass];

    bool someEnd = false;

    for (int q = 0; q < count; ++q)
    {
        groups[q].envelope.run (length, chunks[q].envelope, idleAt[q]);

        for (int l = 0; l < lanesPerGroup; ++l)
            someEnd = someEnd || (groups[q].playing[l] && idleAt[q][l] > 0);
    }

    if (avx2)
    {
        if (count == 1)
            advanceOscillatorsAvx2<1> (groups, length, in, phases, someEnd);
        else if (count == 2)
            advanceOscillatorsAvx2<2> (groups, length, in, phases, someEnd);
        else
            advanceOscillatorsAvx2<groupsPerPass> (groups, length, in, phases, someEnd);
    }
    else
    {
        if (count == 1)
            advanceOscillators<1> (groups, length, in, phases, someEnd);
        else if (count == 2)
            advanceOscillators<2> (groups, length, in, phases, someEnd);
        else
            advanceOscillators<groupsPerPass> (groups, length, in, phases, someEnd);
    }

    for (int q = 0; q < count; ++q)
    {
        auto& g = groups[q];

        for (int l = 0; l < lanesPerGroup; ++l)
        {
            const int played = idleAt[q][l];
            chunks[q].length[l] = g.playing[l] ? (played > 0 ? played : length) : 0;

            if (! g.playing[l] || played == 0)
                continue;

            g.playing[l] = false;
            g.ended[l] = { phases[q].phase[played][l], phases[q].subPhase[played][l], in[q].noise[played - 1][l],
                           (juce::int64) jumpRandomSeed (g.seedOf (l), chunkRandomJumps[(std::size_t) played]) };
        }

        const auto& last = chunkRandomJumps[(std::size_t) length];
        g.seeds[0] = jumpRandomSeeds (g.seeds[0], last);
        g.seeds[1] = jumpRandomSeeds (g.seeds[1], last);
    }
}

// Whether the voices' fast path takes its AVX2 forms (the advance of the phases and noise, the
// saturation and the adds into the buffer): on where the processor has AVX2, checked once at
// start-up, off the audio thread. Tests switch it off to check that the SSE2 forms give the same
// results.
inline bool useAvx2 = zvvell::effects::processorHasAvx2();
} // namespace zvvell::effects::voicelanes
