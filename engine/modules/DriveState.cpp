#include "engine/modules/DriveState.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

namespace zvvell::effects
{
void DriveState::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);
    reset();
}

void DriveState::reset()
{
    for (int c = 0; c < 2; ++c)
    {
        low[c] = 0.0f;
        dcPrevInput[c] = 0.0f;
        dcPrevOutput[c] = 0.0f;
    }
}

void DriveState::updateSettings (const EngineFrame& frame)
{
    gain = clampSetting (frame.driveGain, 1.0f, 32.0f, neutralFrame.driveGain);
    edge = clampSetting (frame.driveEdge, 0.0f, 1.0f, neutralFrame.driveEdge);
    amount = clampSetting (frame.driveAmount, 0.0f, 1.0f, 0.0f);
    lowKeep = clampSetting (frame.driveLowKeep, 0.0f, 1.0f, neutralFrame.driveLowKeep);
    splitHz = 135.0f;
    level = std::clamp (0.82f + 0.12f * (1.0f - edge), 0.0f, 2.0f);
}

namespace
{
struct DriveBlock
{
    float* io[2];
    int numSamples;
    float split, pole;
    FloatLanes gain, k, edge, lowKeep, level, amount;
};

// Steps 2 to 5 for four samples (no feedback): x the input, lo the split's low part.
inline FloatLanes shapeLanes (const DriveBlock& p, FloatLanes x, FloatLanes lo) noexcept
{
    const FloatLanes hi = x - lo;

    const FloatLanes t1 = tanhRationalLanes (p.gain * x);
    const FloatLanes t2 = tanhRationalLanes (p.gain * hi);
    const FloatLanes t3 = tanhRationalLanes (p.k * t1);
    const FloatLanes t4 = tanhRationalLanes (p.k * t2);

    const FloatLanes full = t1 + p.edge * (t3 - t1);
    const FloatLanes highShaped = t2 + p.edge * (t4 - t2);
    const FloatLanes m = full + p.lowKeep * ((lo + highShaped) - full);
    return x + p.amount * (p.level * m - x);
}

// shapeLanes for both channels' groups side by side in one eight-lane AVX register (the first
// channel in the low half), with the same operations in the same order and no fused multiply-add,
// so each result is shapeLanes's to the bit. Only called where the processor has AVX.
__attribute__ ((target ("avx"))) void shapeBothAvx (const DriveBlock& p, const float* in0, const float* in1, const float* lo0,
                                                      const float* lo1, float* out0, float* out1) noexcept
{
    const __m256 gain = _mm256_set1_ps (p.gain[0]), k = _mm256_set1_ps (p.k[0]), edge = _mm256_set1_ps (p.edge[0]);
    const __m256 lowKeep = _mm256_set1_ps (p.lowKeep[0]), level = _mm256_set1_ps (p.level[0]), amount = _mm256_set1_ps (p.amount[0]);
    const __m256 x = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_load_ps (in0)), _mm_load_ps (in1), 1);
    const __m256 lo = _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_load_ps (lo0)), _mm_load_ps (lo1), 1);
    const __m256 hi = x - lo;

    const __m256 t1 = tanhRationalLanesAvx (gain * x);
    const __m256 t2 = tanhRationalLanesAvx (gain * hi);
    const __m256 t3 = tanhRationalLanesAvx (k * t1);
    const __m256 t4 = tanhRationalLanesAvx (k * t2);

    const __m256 full = t1 + edge * (t3 - t1);
    const __m256 highShaped = t2 + edge * (t4 - t2);
    const __m256 m = full + lowKeep * ((lo + highShaped) - full);
    const __m256 y = x + amount * (level * m - x);

    _mm_store_ps (out0, _mm256_castps256_ps128 (y));
    _mm_store_ps (out1, _mm256_extractf128_ps (y, 1));
}

// The drive in groups of four samples, in three steps per group: (1) the split's one-pole sample
// by sample, (2) the shapers (no feedback) on the four at once, (3) the DC blocker sample by
// sample. Per sample this is
//     low += (x - low) split;  y = shapeLanes (x, low);  out = y - prevIn + pole prevOut
// Steps 1 and 3 are chains of dependent operations, step 2 is long but has no feedback. So that
// the processor works on all three at once, each turn of the loop does step 1 for one group,
// step 2 for the group before it and step 3 for a group `dcLag` behind, in small rings of groups.
// The last group, when the block ends inside it, is padded with zeros.
template <int chans, bool avx>
void runDrive (const DriveBlock& p, float (&low)[2], float (&prevIn)[2], float (&prevOut)[2]) noexcept
{
    constexpr int ringGroups = 4, ringMask = ringGroups * floatLaneCount - 1;
    constexpr int shapeLag = 1, dcLag = 3;
    alignas (16) float inRing[2][ringGroups * floatLaneCount];
    alignas (16) float lowRing[2][ringGroups * floatLaneCount];
    alignas (16) float shapedRing[2][ringGroups * floatLaneCount];

    const int n = p.numSamples;
    const int groups = (n + floatLaneCount - 1) / floatLaneCount;
    const float split = p.split, pole = p.pole;
    float low0 = low[0], low1 = low[1];
    float prevIn0 = prevIn[0], prevIn1 = prevIn[1];
    float prevOut0 = prevOut[0], prevOut1 = prevOut[1];

    const auto splitGroup = [&] (int start, int at, int count)
    {
        for (int j = 0; j < count; ++j)
        {
            const float x0 = p.io[0][start + j];
            low0 += (x0 - low0) * split;
            inRing[0][at + j] = x0;
            lowRing[0][at + j] = low0;

            if (chans == 2)
            {
                const float x1 = p.io[1][start + j];
                low1 += (x1 - low1) * split;
                inRing[1][at + j] = x1;
                lowRing[1][at + j] = low1;
            }
        }

        for (int j = count; j < floatLaneCount; ++j)
            for (int c = 0; c < chans; ++c)
                inRing[c][at + j] = lowRing[c][at + j] = 0.0f;
    };

    const auto dcBlockGroup = [&] (int start, int at, int count)
    {
        for (int j = 0; j < count; ++j)
        {
            const float y0 = shapedRing[0][at + j];
            const float out0 = y0 - prevIn0 + pole * prevOut0;
            prevIn0 = y0;
            prevOut0 = out0;
            p.io[0][start + j] = out0;

            if (chans == 2)
            {
                const float y1 = shapedRing[1][at + j];
                const float out1 = y1 - prevIn1 + pole * prevOut1;
                prevIn1 = y1;
                prevOut1 = out1;
                p.io[1][start + j] = out1;
            }
        }
    };

    for (int turn = 0; turn < groups + dcLag; ++turn)
    {
        if (turn < groups)
        {
            const int start = turn * floatLaneCount;

            if (n - start >= floatLaneCount)
                splitGroup (start, start & ringMask, floatLaneCount);
            else
                splitGroup (start, start & ringMask, n - start);
        }

        if (const int group = turn - shapeLag; group >= 0 && group < groups)
        {
            const int at = (group * floatLaneCount) & ringMask;

            if (avx && chans == 2)
                shapeBothAvx (p, inRing[0] + at, inRing[1] + at, lowRing[0] + at, lowRing[1] + at, shapedRing[0] + at, shapedRing[1] + at);
            else
                for (int c = 0; c < chans; ++c)
                    storeLanes (shapedRing[c] + at, shapeLanes (p, loadLanes (inRing[c] + at), loadLanes (lowRing[c] + at)));
        }

        if (const int group = turn - dcLag; group >= 0)
        {
            const int start = group * floatLaneCount;

            if (n - start >= floatLaneCount)
                dcBlockGroup (start, start & ringMask, floatLaneCount);
            else
                dcBlockGroup (start, start & ringMask, n - start);
        }
    }

    low[0] = low0;
    low[1] = low1;
    prevIn[0] = prevIn0;
    prevIn[1] = prevIn1;
    prevOut[0] = prevOut0;
    prevOut[1] = prevOut1;
}
} // namespace

void DriveState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || chans < 1 || ! (amount > moduleSkipAmount))
        return;

    DriveBlock block;
    block.io[0] = buffer.getWritePointer (0);
    block.io[1] = chans > 1 ? buffer.getWritePointer (1) : nullptr;
    block.numSamples = numSamples;
    block.split = cutoffCoefficient (splitHz, sampleRate);
    block.pole = poleCoefficient (4.5, sampleRate);
    block.gain = splatLanes (gain);
    block.k = splatLanes (1.0f + 10.0f * edge);
    block.edge = splatLanes (edge);
    block.lowKeep = splatLanes (lowKeep);
    block.level = splatLanes (level);
    block.amount = splatLanes (amount);

    if (chans == 2 && useAvx)
        runDrive<2, true> (block, low, dcPrevInput, dcPrevOutput);
    else if (chans == 2)
        runDrive<2, false> (block, low, dcPrevInput, dcPrevOutput);
    else
        runDrive<1, false> (block, low, dcPrevInput, dcPrevOutput);

    if (! stateIsFinite())
        reset();
}

bool DriveState::processorHasAvx() noexcept
{
    return zvvell::effects::processorHasAvx();
}

bool DriveState::stateIsFinite() const noexcept
{
    for (int c = 0; c < 2; ++c)
        if (! (std::isfinite (low[c]) && std::isfinite (dcPrevInput[c]) && std::isfinite (dcPrevOutput[c])))
            return false;

    return true;
}
} // namespace zvvell::effects
