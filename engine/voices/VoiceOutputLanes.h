#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/voices/VoiceLanes.h"

#include <algorithm>

// The voices' fast path after the saturation (VellVoice::renderVoices): the low-pass filters of a
// pass's groups side by side, then the adds of every voice into the buffer in voice order. As in
// engine/voices/VoiceLanes.h, every lane's result equals the plain voice loop's to the bit.
namespace zvvell::effects::voicelanes
{
// The voices that add into the buffer from a pass's chunks, in voice order (lane l of group q is
// voice lanesPerGroup q + l): those with samples in the chunk, how many each has, and the fewest.
struct AddingVoices
{
    int voice[groupsPerPass * lanesPerGroup] {};
    int samples[groupsPerPass * lanesPerGroup] {};
    int count = 0;
    int fewest = 0;

    AddingVoices (const GroupChunk* chunks, int groups, int length) noexcept : fewest (length)
    {
        for (int v = 0; v < groups * lanesPerGroup; ++v)
        {
            const int n = chunks[v / lanesPerGroup].length[v % lanesPerGroup];

            if (n <= 0)
                continue;

            voice[count] = v;
            samples[count] = n;
            ++count;
            fewest = std::min (fewest, n);
        }
    }
};

// Four samples from k of every voice of the groups, times envelope and output gain, turned so that
// rows[lanesPerGroup q + l] holds the four samples of lane l of group q.
inline void voiceRows (const GroupChunk* chunks, const FloatLanes* gains, int groups, int k, FloatLanes* rows) noexcept
{
    for (int q = 0; q < groups; ++q)
    {
        __m128 r[4];

        for (int j = 0; j < 4; ++j)
            r[j] = chunks[q].signal[k + j] * chunks[q].envelope[k + j] * gains[q];

        _MM_TRANSPOSE4_PS (r[0], r[1], r[2], r[3]);

        for (int l = 0; l < lanesPerGroup; ++l)
            rows[lanesPerGroup * q + l] = r[l];
    }
}

// addRange over runs of eight samples that every adding voice plays whole, in AVX: each voice's
// eight samples in one register, added into each channel's eight in voice order (the sums of the
// four-lane form, to the bit). Starts at `from` (a multiple of eight), stops before `to`, and
// returns where it stopped.
__attribute__ ((target ("avx2"), always_inline)) inline int addWholeRunsAvx2 (const GroupChunk* chunks, const FloatLanes* gains, int groups,
                                                              const AddingVoices& adding, float* const* channels, int numChannels,
                                                              int from, int to) noexcept
{
    constexpr int run = 8;
    const int end = std::min (to, adding.fewest);
    int k = from;

    for (; k + run <= end; k += run)
    {
        __m256 rows[groupsPerPass * lanesPerGroup];

        for (int q = 0; q < groups; ++q)
        {
            // Samples k + 2j and k + 2j + 1 of the four voices, then pairs k + j and k + 4 + j,
            // then the four-by-four turn within each half.
            const __m256 gain = zvvell::effects::twiceLanes (gains[q]);
            __m256 p[4];

            for (int j = 0; j < 4; ++j)
                p[j] = _mm256_mul_ps (_mm256_mul_ps (zvvell::effects::loadTwoLanes (chunks[q].signal + k + 2 * j),
                                                     zvvell::effects::loadTwoLanes (chunks[q].envelope + k + 2 * j)), gain);

            const __m256 a = _mm256_permute2f128_ps (p[0], p[2], 0x20), b = _mm256_permute2f128_ps (p[0], p[2], 0x31);
            const __m256 c = _mm256_permute2f128_ps (p[1], p[3], 0x20), d = _mm256_permute2f128_ps (p[1], p[3], 0x31);
            const __m256 ab01 = _mm256_unpacklo_ps (a, b), ab23 = _mm256_unpackhi_ps (a, b);
            const __m256 cd01 = _mm256_unpacklo_ps (c, d), cd23 = _mm256_unpackhi_ps (c, d);
            __m256* r = rows + lanesPerGroup * q;
            r[0] = _mm256_shuffle_ps (ab01, cd01, _MM_SHUFFLE (1, 0, 1, 0));
            r[1] = _mm256_shuffle_ps (ab01, cd01, _MM_SHUFFLE (3, 2, 3, 2));
            r[2] = _mm256_shuffle_ps (ab23, cd23, _MM_SHUFFLE (1, 0, 1, 0));
            r[3] = _mm256_shuffle_ps (ab23, cd23, _MM_SHUFFLE (3, 2, 3, 2));
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* destination = channels[ch] + k;
            __m256 sum = _mm256_loadu_ps (destination);

            for (int i = 0; i < adding.count; ++i)
                sum = _mm256_add_ps (sum, rows[adding.voice[i]]);

            _mm256_storeu_ps (destination, sum);
        }
    }

    return k;
}

// Adds samples from .. to of the filtered chunks of `groups` groups into `channelCount` channels
// (their pointers from the chunk's start), four samples at a time: for each sample the voices in
// their order (group by group, lane by lane), each voice over its own samples only, each times its
// envelope and output gain. Each channel's sum is held in a register through the voices (dest +
// v0 + v1 + ..., as adding them one after another into the buffer); where a voice plays only some
// of the four, it adds into those lanes alone.
__attribute__ ((always_inline)) inline void addFourAtATime (const GroupChunk* chunks, const FloatLanes* gains, int groups,
                                                           const AddingVoices& adding, float* const* channels, int channelCount,
                                                           int from, int to) noexcept
{
    for (int k = from; k < to; k += 4)
    {
        FloatLanes rows[groupsPerPass * lanesPerGroup];
        voiceRows (chunks, gains, groups, k, rows);

        const int valid = std::min (4, to - k);
        const bool whole = k + 4 <= adding.fewest;
        const IntLanes position { 0, 1, 2, 3 };

        for (int ch = 0; ch < channelCount; ++ch)
        {
            float* destination = channels[ch] + k;
            FloatLanes sum {};

            if (valid == 4)
                sum = loadLanes (destination);
            else
                for (int i = 0; i < valid; ++i)
                    sum[i] = destination[i];

            if (whole)
            {
                for (int i = 0; i < adding.count; ++i)
                    sum += rows[adding.voice[i]];
            }
            else
            {
                for (int i = 0; i < adding.count; ++i)
                    sum = selectLanes (position < IntLanes {} + (adding.samples[i] - k), sum + rows[adding.voice[i]], sum);
            }

            if (valid == 4)
                storeLanes (destination, sum);
            else
                for (int i = 0; i < valid; ++i)
                    destination[i] = sum[i];
        }
    }
}

// The pointers of channels first .. first + 8 (fewer at the end) from startSample: a stereo buffer
// goes in one block. Returns how many.
__attribute__ ((always_inline)) inline int channelBlock (float* const* buffers, int first, int numChannels, int startSample, float** channels) noexcept
{
    const int channelCount = std::min (8, numChannels - first);

    for (int ch = 0; ch < channelCount; ++ch)
        channels[ch] = buffers[first + ch] + startSample;

    return channelCount;
}

// Adds samples from .. to of the chunks into every channel of the buffer (addFourAtATime).
inline void addRange (const GroupChunk* chunks, const FloatLanes* gains, int groups, const AddingVoices& adding, float* const* buffers,
                      int startSample, int numChannels, int from, int to) noexcept
{
    float* channels[8];

    for (int first = 0; adding.count > 0 && first < numChannels; first += 8)
    {
        const int channelCount = channelBlock (buffers, first, numChannels, startSample, channels);
        addFourAtATime (chunks, gains, groups, adding, channels, channelCount, from, to);
    }
}

// addRange with the runs of eight that every voice plays whole added eight at a time
// (addWholeRunsAvx2; from a multiple of eight). For AVX2 code only.
__attribute__ ((target ("avx2"), always_inline)) inline void addRangeAvx2 (const GroupChunk* chunks, const FloatLanes* gains, int groups,
                                                                          const AddingVoices& adding, float* const* buffers, int startSample,
                                                                          int numChannels, int from, int to) noexcept
{
    float* channels[8];

    for (int first = 0; adding.count > 0 && first < numChannels; first += 8)
    {
        const int channelCount = channelBlock (buffers, first, numChannels, startSample, channels);
        const int done = addWholeRunsAvx2 (chunks, gains, groups, adding, channels, channelCount, from, to);
        addFourAtATime (chunks, gains, groups, adding, channels, channelCount, done, to);
    }
}

// The low-pass filters of groupsPerPass groups of four voices (filters[4 q + l] for lane l of
// group q) in lanes, run over their chunks in place. Masked, a lane steps only over its voice's
// samples, so that a voice that ends within the chunk keeps its filter as it was at its last
// sample; unmasked, every lane steps over the chunk (for chunks where each voice plays all of it
// or none). Only lanes that played are written back.
struct GroupFilters
{
    FloatLanes g[groupsPerPass], gPlusR2[groupsPerPass], h[groupsPerPass], s1[groupsPerPass], s2[groupsPerPass];
    IntLanes lengths[groupsPerPass];

    __attribute__ ((always_inline)) GroupFilters (TptLowPass* const* filters, const GroupChunk* chunks) noexcept
    {
        for (int q = 0; q < groupsPerPass; ++q)
        {
            TptLowPass* const* lane = filters + q * lanesPerGroup;
            g[q] = FloatLanes { lane[0]->g, lane[1]->g, lane[2]->g, lane[3]->g };
            gPlusR2[q] = FloatLanes { lane[0]->g + lane[0]->r2, lane[1]->g + lane[1]->r2, lane[2]->g + lane[2]->r2, lane[3]->g + lane[3]->r2 };
            h[q] = FloatLanes { lane[0]->h, lane[1]->h, lane[2]->h, lane[3]->h };
            s1[q] = FloatLanes { lane[0]->s1, lane[1]->s1, lane[2]->s1, lane[3]->s1 };
            s2[q] = FloatLanes { lane[0]->s2, lane[1]->s2, lane[2]->s2, lane[3]->s2 };
            lengths[q] = IntLanes { chunks[q].length[0], chunks[q].length[1], chunks[q].length[2], chunks[q].length[3] };
        }
    }

    // Samples from .. to. Unrolled over the groups, so that each group's state stays in registers
    // from one sample to the next (through memory, every step of the feedback chain would wait on
    // a store and a load).
    template <bool masked>
    __attribute__ ((always_inline)) void run (GroupChunk* chunks, int from, int to) noexcept
    {
        for (int k = from; k < to; ++k)
        {
#pragma GCC unroll 3
            for (int q = 0; q < groupsPerPass; ++q)
            {
                FloatLanes& x = chunks[q].signal[k];

                if constexpr (masked)
                {
                    FloatLanes nextS1 = s1[q], nextS2 = s2[q];
                    x = zvvell::effects::tptLowPassLanes (x, g[q], gPlusR2[q], h[q], nextS1, nextS2);
                    const IntLanes playing = IntLanes {} + k < lengths[q];
                    s1[q] = selectLanes (playing, nextS1, s1[q]);
                    s2[q] = selectLanes (playing, nextS2, s2[q]);
                }
                else
                {
                    x = zvvell::effects::tptLowPassLanes (x, g[q], gPlusR2[q], h[q], s1[q], s2[q]);
                }
            }
        }
    }

    __attribute__ ((always_inline)) void store (TptLowPass* const* filters, const GroupChunk* chunks) const noexcept
    {
        for (int q = 0; q < groupsPerPass; ++q)
            for (int l = 0; l < lanesPerGroup; ++l)
                if (chunks[q].length[l] > 0)
                {
                    filters[q * lanesPerGroup + l]->s1 = s1[q][l];
                    filters[q * lanesPerGroup + l]->s2 = s2[q][l];
                }
    }
};

// filterAndAddGroups in AVX2. Each filter sample waits on the one before, while the adds wait on
// nothing but the filtered samples: here they run eight samples behind the filters in one loop,
// so that they fill the time the filters' chains leave idle (everything is inlined, so the
// filters' state stays in registers throughout).
template <bool masked>
__attribute__ ((target ("avx2"))) inline void filterAndAddAvx2 (TptLowPass* const* filters, GroupChunk* chunks, const FloatLanes* gains,
                                                                int groups, int length, float* const* buffers, int startSample,
                                                                int numChannels) noexcept
{
    GroupFilters state (filters, chunks);
    const AddingVoices adding (chunks, groups, length);
    constexpr int run = 8;

    for (int from = 0; from < length; from += run)
    {
        state.run<masked> (chunks, from, std::min (from + run, length));

        if (from > 0)
            addRangeAvx2 (chunks, gains, groups, adding, buffers, startSample, numChannels, from - run, from);
    }

    addRangeAvx2 (chunks, gains, groups, adding, buffers, startSample, numChannels, std::max (0, (length - 1) / run * run), length);
    state.store (filters, chunks);
}

// Runs the filters of a pass's groups over their chunks of `length` samples (GroupFilters), then
// adds the chunks, times their envelopes and output gains, into every channel of `output` from
// startSample, in voice order. With useAvx2 the two run in one loop (filterAndAddAvx2), with the
// same results.
template <bool masked>
inline void filterAndAddGroups (TptLowPass* const* filters, GroupChunk* chunks, const FloatLanes* gains, int groups, int length,
                                juce::AudioBuffer<float>& output, int startSample, int numChannels) noexcept
{
    float* const* buffers = output.getArrayOfWritePointers();

    if (useAvx2)
    {
        filterAndAddAvx2<masked> (filters, chunks, gains, groups, length, buffers, startSample, numChannels);
        return;
    }

    GroupFilters state (filters, chunks);
    state.run<masked> (chunks, 0, length);
    state.store (filters, chunks);
    addRange (chunks, gains, groups, AddingVoices (chunks, groups, length), buffers, startSample, numChannels, 0, length);
}

__attribute__ ((target ("avx2"))) inline void addGroupsAvx2 (const GroupChunk* chunks, const FloatLanes* gains, int groups,
                                                            const AddingVoices& adding, float* const* buffers, int startSample,
                                                            int numChannels, int length) noexcept
{
    addRangeAvx2 (chunks, gains, groups, adding, buffers, startSample, numChannels, 0, length);
}

// The adds of filterAndAddGroups alone, over a whole chunk of `length` samples.
inline void addGroups (const GroupChunk* chunks, const FloatLanes* gains, int groups, int length, juce::AudioBuffer<float>& output,
                       int startSample, int numChannels) noexcept
{
    const AddingVoices adding (chunks, groups, length);
    float* const* buffers = output.getArrayOfWritePointers();

    if (useAvx2)
        addGroupsAvx2 (chunks, gains, groups, adding, buffers, startSample, numChannels, length);
    else
        addRange (chunks, gains, groups, adding, buffers, startSample, numChannels, 0, length);
}
} // namespace zvvell::effects::voicelanes
