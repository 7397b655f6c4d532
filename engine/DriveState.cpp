/*
 * Distorts a buffer in place: the signal and its highs are shaped separately, blended with each
 * other and with the dry input, then passed through a DC blocker. process packs the settings into
 * a DriveBlock for runDrive, which handles the recursive filters and leaves the memoryless shaping
 * to shapeLanes. The filter memories last from block to block, held in locals while runDrive works
 * and stored back at its end. Both filter coefficients are worked out from sampleRate in each
 * process call, so prepare must set it first.
 */
#include "engine/DriveState.h"

#include "engine/LaneMath.h"
#include "engine/ModuleMath.h"

namespace zvvell::effects
{
// The block size is not needed, since runDrive works in fixed chunks on the stack.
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
    // More edge lowers the output slightly: 0.94 at edge 0, 0.82 at edge 1.
    level = std::clamp (0.82f + 0.12f * (1.0f - edge), 0.0f, 2.0f);
}

namespace
{
struct DriveBlock
{
    // The second pointer is null for one channel, and runDrive<1> never reads through it.
    float* io[2];
    int numSamples;
    float split, pole;
    // Each holds one setting repeated in all four lanes, filled once per block.
    FloatLanes gain, k, edge, lowKeep, level, amount;
};

// Steps 2 to 5 for four samples (no feedback): x the input, lo the split's low part.
inline FloatLanes shapeLanes (const DriveBlock& p, FloatLanes x, FloatLanes lo) noexcept
{
    const FloatLanes hi = x - lo;

    // t1 shapes the whole signal and t2 only the highs; t3 and t4 shape those results again, with
    // k running from 1 at edge 0 to 11 at edge 1.
    const FloatLanes t1 = tanhRationalLanes (p.gain * x);
    const FloatLanes t2 = tanhRationalLanes (p.gain * hi);
    const FloatLanes t3 = tanhRationalLanes (p.k * t1);
    const FloatLanes t4 = tanhRationalLanes (p.k * t2);

    const FloatLanes full = t1 + p.edge * (t3 - t1);
    const FloatLanes highShaped = t2 + p.edge * (t4 - t2);
    // lowKeep 0 gives the fully shaped signal; lowKeep 1 gives the unshaped lows plus the shaped
    // highs.
    const FloatLanes m = full + p.lowKeep * ((lo + highShaped) - full);
    // amount 0 returns the input, amount 1 the shaped signal times level.
    return x + p.amount * (p.level * m - x);
}

// In chunks: the split's one-poles sample by sample, the shapers (no feedback) four samples at a
// time, then the DC blockers sample by sample. The one-poles and DC blockers are chains of
// dependent steps, so the two channels' chains run side by side in one loop. A chunk's tail is
// padded with zeros so that every sample goes through the same four-lane arithmetic.
template <int chans>
void runDrive (const DriveBlock& p, float (&low)[2], float (&prevIn)[2], float (&prevOut)[2]) noexcept
{
    // Must stay a multiple of the lane count, or padding a full chunk would run past the arrays.
    constexpr int chunk = 64;
    alignas (16) float inChunk[2][chunk];
    alignas (16) float lowChunk[2][chunk];
    alignas (16) float shapedChunk[2][chunk];

    const float split = p.split, pole = p.pole;
    float low0 = low[0], low1 = low[1];
    float prevIn0 = prevIn[0], prevIn1 = prevIn[1];
    float prevOut0 = prevOut[0], prevOut1 = prevOut[1];
    float* const io0 = p.io[0];
    float* const io1 = p.io[1];

    for (int start = 0; start < p.numSamples; start += chunk)
    {
        const int count = std::min (chunk, p.numSamples - start);

        for (int i = 0; i < count; ++i)
        {
            const float x0 = io0[start + i];
            inChunk[0][i] = x0;
            low0 += (x0 - low0) * split;
            lowChunk[0][i] = low0;

            if (chans == 2)
            {
                const float x1 = io1[start + i];
                inChunk[1][i] = x1;
                low1 += (x1 - low1) * split;
                lowChunk[1][i] = low1;
            }
        }

        // Rounds up to whole groups of four: a count of 50 gives 52, so two zeros are added. The
        // last loop stops at count, so their results never reach the buffer or the DC blocker.
        const int padded = (count + floatLaneCount - 1) / floatLaneCount * floatLaneCount;

        for (int c = 0; c < chans; ++c)
        {
            for (int i = count; i < padded; ++i)
                inChunk[c][i] = lowChunk[c][i] = 0.0f;

            for (int i = 0; i < padded; i += floatLaneCount)
                storeLanes (shapedChunk[c] + i, shapeLanes (p, loadLanes (inChunk[c] + i), loadLanes (lowChunk[c] + i)));
        }

        for (int i = 0; i < count; ++i)
        {
            const float y0 = shapedChunk[0][i];
            // A constant input cancels in the difference, and what remains shrinks by pole at each
            // sample. prevIn0 holds the previous shaped sample, not the buffer's input.
            const float out0 = y0 - prevIn0 + pole * prevOut0;
            prevIn0 = y0;
            prevOut0 = out0;
            io0[start + i] = out0;

            if (chans == 2)
            {
                const float y1 = shapedChunk[1][i];
                const float out1 = y1 - prevIn1 + pole * prevOut1;
                prevIn1 = y1;
                prevOut1 = out1;
                io1[start + i] = out1;
            }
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

    // A skipped block leaves the buffer and the filter memories untouched; a NaN amount is skipped
    // too.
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

    // The channel count is a template argument, so the tests inside the sample loops are settled
    // at compile time. Channels beyond the second pass unchanged.
    if (chans == 2)
        runDrive<2> (block, low, dcPrevInput, dcPrevOutput);
    else
        runDrive<1> (block, low, dcPrevInput, dcPrevOutput);

    // The filters feed on their own past values, so a non-finite one would persist into later
    // blocks.
    if (! stateIsFinite())
        reset();
}

bool DriveState::stateIsFinite() const noexcept
{
    for (int c = 0; c < 2; ++c)
        if (! (std::isfinite (low[c]) && std::isfinite (dcPrevInput[c]) && std::isfinite (dcPrevOutput[c])))
            return false;

    return true;
}
} // namespace zvvell::effects
