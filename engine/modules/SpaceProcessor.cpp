#include "engine/modules/SpaceProcessor.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

namespace zvvell::effects
{
namespace
{
constexpr float ownTap = 0.72f;
constexpr float otherTap = 0.28f;
constexpr float wetGain = 0.82f;
} // namespace

void SpaceProcessor::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);
    const int length = std::max ((int) std::ceil (0.75 * sampleRate) + 2, 4);
    delayLine.setSize (2, length);
    reset();
}

void SpaceProcessor::reset()
{
    delayLine.clear();

    for (int c = 0; c < 2; ++c)
    {
        dampingState[c] = 0.0f;
        lowCutState[c] = 0.0f;
    }

    writeIndex = 0;
}

void SpaceProcessor::updateSettings (const EngineFrame& frame)
{
    amount = clampSetting (frame.spaceAmount, 0.0f, 1.0f, 0.0f);
    timeMs = clampSetting (frame.spaceTimeMs, 12.0f, 650.0f, neutralFrame.spaceTimeMs);
    feedback = clampSetting (frame.spaceFeedback, 0.0f, 0.82f, neutralFrame.spaceFeedback);
    spread = clampSetting (frame.spaceSpread, 0.0f, 1.0f, neutralFrame.spaceSpread);
    dampingHz = 4200.0f;
    lowCutHz = 145.0f;
}

namespace
{
// The value of a line of `length` samples `delaySamples` before the write position (as a float),
// linearly interpolated. With the delay within 1 .. length - 2 the position lies in 0 .. length
// (length itself only after rounding), so truncation is its floor and one subtraction wraps it;
// any other delay takes the remainder.
inline float readLine (const float* line, int length, float lengthF, float writePosition, float delaySamples) noexcept
{
    float position = writePosition - delaySamples;

    while (position < 0.0f)
        position += lengthF;

    const int whole = (int) position;
    const int index = whole < length ? whole : whole % length;
    const float frac = position - (float) whole;
    const float a = line[index];
    const float b = line[index + 1 < length ? index + 1 : 0];
    return a + frac * (b - a);
}

struct SpaceBlock
{
    float* io0;
    float* io1; // null for a mono block
    float* line0;
    float* line1;
    const float* lineOther; // the line the opposite-side taps read
    int length;
    int numSamples;
    float taps[4];
    float spread, feedback, wet, dampingCoefficient, lowCutCoefficient;
};

// The per-sample loop, with the state in locals. Returns the write index after the block.
template <bool stereo>
int runSpace (const SpaceBlock& p, int write, float (&damping)[2], float (&lowCut)[2]) noexcept
{
    // Everything in locals: the stores to the buffer and the line could otherwise alias any
    // float the loop reads through a reference.
    float* const io0 = p.io0;
    float* const io1 = p.io1;
    float* const line0 = p.line0;
    float* const line1 = p.line1;
    const float* const lineOther = p.lineOther;
    const int length = p.length;
    const int numSamples = p.numSamples;
    const auto lengthF = (float) length;
    const FloatLanes taps { p.taps[0], p.taps[1], p.taps[2], p.taps[3] };
    const FloatLanes lengths { lengthF, lengthF, lengthF, lengthF };
    const IntLanes lengthsInt { length, length, length, length };
    const float spread = p.spread, feedback = p.feedback, wet = p.wet;
    const float dampingCoefficient = p.dampingCoefficient, lowCutCoefficient = p.lowCutCoefficient;
    float damping0 = damping[0], damping1 = damping[1];
    float lowCut0 = lowCut[0], lowCut1 = lowCut[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const float in0 = io0[i];
        const float in1 = stereo ? io1[i] : 0.0f;
        const float inOther = stereo ? in1 : in0;

        // The four taps read as readLine reads them, one tap per lane. The taps lie within
        // 1 .. length - 2, so one wrap brings each position to 0 .. length.
        const auto writePosition = (float) write;
        FloatLanes position = FloatLanes { writePosition, writePosition, writePosition, writePosition } - taps;
        position += (FloatLanes) ((IntLanes) lengths & (position < 0.0f));
        const IntLanes whole = __builtin_convertvector (position, IntLanes);
        const IntLanes index = whole - (lengthsInt & (whole >= lengthsInt));
        const FloatLanes frac = position - __builtin_convertvector (whole, FloatLanes);
        const IntLanes next = (index + 1) & (index + 1 < lengthsInt);
        const FloatLanes first { line0[index[0]], lineOther[index[1]], lineOther[index[2]], line0[index[3]] };
        const FloatLanes second { line0[next[0]], lineOther[next[1]], lineOther[next[2]], line0[next[3]] };
        const FloatLanes read = first + frac * (second - first);
        const float a = read[0], b = read[1], c = read[2], d = read[3];

        const float wet0 = ownTap * a + otherTap * b;
        const float wet1 = ownTap * c + otherTap * d;

        const float side0 = wet0 + spread * (wet1 - wet0);
        const float side1 = wet1 + spread * (wet0 - wet1);

        const float mono = stereo ? (in0 + in1) / 2.0f : in0;
        const float write0 = mono + spread * (in0 - mono) + feedback * side0;
        const float write1 = mono + spread * (inOther - mono) + feedback * side1;

        damping0 += (write0 - damping0) * dampingCoefficient;
        damping1 += (write1 - damping1) * dampingCoefficient;
        line0[write] = damping0;

        if (stereo)
            line1[write] = damping1;

        lowCut0 += (wet0 - lowCut0) * lowCutCoefficient;
        io0[i] = in0 + wet * (wet0 - lowCut0);

        if (stereo)
        {
            lowCut1 += (wet1 - lowCut1) * lowCutCoefficient;
            io1[i] = in1 + wet * (wet1 - lowCut1);
        }

        if (++write >= length)
            write = 0;
    }

    damping[0] = damping0;
    damping[1] = damping1;
    lowCut[0] = lowCut0;
    lowCut[1] = lowCut1;
    return write;
}

// The same steps as runSpace, for blocks whose shortest tap is longer than `chunk` samples: the
// taps of `chunk` samples read nothing that the chunk writes, so each chunk reads its taps and
// works out everything without feedback four samples at a time; only the damping and low-cut
// one-poles run sample by sample (all four in one register), and the writes into the line follow
// at the chunk's end. Each sample goes through the same operations as in runSpace, so the results
// are the same to the bit.
template <bool stereo>
int runSpaceChunked (const SpaceBlock& p, int chunk, int write, float (&damping)[2], float (&lowCut)[2]) noexcept
{
    constexpr int maxChunk = 64;
    float* const io0 = p.io0;
    float* const io1 = p.io1;
    float* const line0 = p.line0;
    float* const line1 = p.line1;
    const float* const lineOther = p.lineOther;
    const int length = p.length;
    const int numSamples = p.numSamples;
    const auto lengthF = (float) length;
    const FloatLanes lengths { lengthF, lengthF, lengthF, lengthF };
    const IntLanes lengthsInt { length, length, length, length };
    const IntLanes steps { 0, 1, 2, 3 };
    const float spread = p.spread, feedback = p.feedback, wet = p.wet;
    const float dampingCoefficient = p.dampingCoefficient, lowCutCoefficient = p.lowCutCoefficient;

    // The four one-poles (damping of each side, then low cut of each side) in the lanes of one
    // register, one sample per step: lane by lane the scalar step state += (x - state) x c.
    FloatLanes poles { damping[0], damping[1], lowCut[0], lowCut[1] };
    const FloatLanes poleCoefficients { dampingCoefficient, dampingCoefficient, lowCutCoefficient, lowCutCoefficient };

    alignas (16) float lineChunk[2][maxChunk];

    // Four consecutive samples' reads of one tap, as readLine reads them (the tap does not move, so
    // they nearly always fall on four consecutive samples of the line).
    const auto readTap = [&] (const float* line, IntLanes writes, float tap)
    {
        FloatLanes position = __builtin_convertvector (writes, FloatLanes) - FloatLanes { tap, tap, tap, tap };
        position += (FloatLanes) ((IntLanes) lengths & (position < 0.0f));
        return readLineRunLanes (line, length, position);
    };

    const FloatLanes wetLanes { wet, wet, wet, wet };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);

        // Four samples at a time: everything without feedback in lanes, then the one-poles sample
        // by sample, then the outputs in lanes again. Only the one-poles depend on the samples
        // before, so the processor overlaps the next four samples' reads with their chain. Lanes
        // past the block's end read the line but their results are never used.
        for (int i = 0; i < count; i += floatLaneCount)
        {
            const int n = start + i;
            const int valid = std::min (floatLaneCount, count - i);
            IntLanes writes = write + i + steps;
            writes -= lengthsInt & (writes >= lengthsInt);

            const FloatLanes a = readTap (line0, writes, p.taps[0]);
            const FloatLanes b = readTap (lineOther, writes, p.taps[1]);
            const FloatLanes c = readTap (lineOther, writes, p.taps[2]);
            const FloatLanes d = readTap (line0, writes, p.taps[3]);

            const FloatLanes wet0 = ownTap * a + otherTap * b;
            const FloatLanes wet1 = ownTap * c + otherTap * d;
            const FloatLanes side0 = wet0 + spread * (wet1 - wet0);
            const FloatLanes side1 = wet1 + spread * (wet0 - wet1);

            FloatLanes in0 {}, in1 {};

            if (valid == floatLaneCount)
            {
                in0 = loadLanes (io0 + n);

                if (stereo)
                    in1 = loadLanes (io1 + n);
            }
            else
            {
                for (int j = 0; j < valid; ++j)
                {
                    in0[j] = io0[n + j];

                    if (stereo)
                        in1[j] = io1[n + j];
                }
            }

            const FloatLanes inOther = stereo ? in1 : in0;
            const FloatLanes mono = stereo ? (in0 + in1) / 2.0f : in0;

            // One row per sample (write0, write1, wet0, wet1), each row replaced by the one-poles
            // after that sample's step, then back to one register per quantity.
            FloatLanes rows[floatLaneCount] { mono + spread * (in0 - mono) + feedback * side0,
                                              mono + spread * (inOther - mono) + feedback * side1, wet0, wet1 };
            _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);

            for (int j = 0; j < valid; ++j)
            {
                poles = poles + (rows[j] - poles) * poleCoefficients;
                rows[j] = poles;
            }

            _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
            storeLanes (lineChunk[0] + i, rows[0]);
            storeLanes (lineChunk[1] + i, rows[1]);

            const FloatLanes out0 = in0 + wetLanes * (wet0 - rows[2]);
            const FloatLanes out1 = in1 + wetLanes * (wet1 - rows[3]);

            if (valid == floatLaneCount)
            {
                storeLanes (io0 + n, out0);

                if (stereo)
                    storeLanes (io1 + n, out1);
            }
            else
            {
                for (int j = 0; j < valid; ++j)
                {
                    io0[n + j] = out0[j];

                    if (stereo)
                        io1[n + j] = out1[j];
                }
            }
        }

        // The damped sides into the line: up to its end, then the rest from its start.
        const int beforeEnd = std::min (count, length - write);

        for (int c = 0; c < (stereo ? 2 : 1); ++c)
        {
            float* const line = c == 0 ? line0 : line1;
            std::copy (lineChunk[c], lineChunk[c] + beforeEnd, line + write);
            std::copy (lineChunk[c] + beforeEnd, lineChunk[c] + count, line);
        }

        write = beforeEnd < count ? count - beforeEnd : write + count;

        if (write >= length)
            write = 0;
    }

    // A mono block leaves the second low cut as it was (its lane followed the unused wet1).
    damping[0] = poles[0];
    damping[1] = poles[1];
    lowCut[0] = poles[2];

    if (stereo)
        lowCut[1] = poles[3];

    return write;
}
} // namespace

float SpaceProcessor::readDelaySample (int channel, float delaySamples) const noexcept
{
    const int length = delayLine.getNumSamples();
    return readLine (delayLine.getReadPointer (channel), length, (float) length, (float) writeIndex, delaySamples);
}

void SpaceProcessor::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min ({ buffer.getNumChannels(), 2, delayLine.getNumChannels() });
    const int length = delayLine.getNumSamples();

    if (numSamples <= 0 || chans < 1 || length <= 3 || ! (amount > moduleSkipAmount))
        return;

    const auto delay = (float) (timeMs * 0.001 * sampleRate);
    const auto maxDelay = (float) (length - 2);
    const int other = chans == 2 ? 1 : 0;

    SpaceBlock block;
    block.io0 = buffer.getWritePointer (0);
    block.io1 = chans == 2 ? buffer.getWritePointer (1) : nullptr;
    block.line0 = delayLine.getWritePointer (0);
    block.line1 = delayLine.getWritePointer (1);
    block.lineOther = delayLine.getReadPointer (other);
    block.length = length;
    block.numSamples = numSamples;

    // The taps do not move within a block.
    block.taps[0] = clampDelay (delay, maxDelay);
    block.taps[1] = clampDelay (0.613f * delay, maxDelay);
    block.taps[2] = clampDelay (1.113f * delay, maxDelay);
    block.taps[3] = clampDelay (0.731f * delay, maxDelay);

    block.spread = spread;
    block.feedback = feedback;
    block.wet = wetGain * amount;
    block.dampingCoefficient = cutoffCoefficient (std::min (0.45 * sampleRate, (double) dampingHz), sampleRate);
    block.lowCutCoefficient = cutoffCoefficient (lowCutHz, sampleRate);

    // Chunks of a multiple of four samples, each shorter than the shortest tap; taps too short
    // for chunks of 8 samples (only at very low rates) take the sample-by-sample loop.
    const float shortest = std::min ({ block.taps[0], block.taps[1], block.taps[2], block.taps[3] });
    const int chunk = std::min (64, (int) shortest - 1) / floatLaneCount * floatLaneCount;

    if (chunk >= 8)
        writeIndex = chans == 2 ? runSpaceChunked<true> (block, chunk, writeIndex, dampingState, lowCutState)
                                : runSpaceChunked<false> (block, chunk, writeIndex, dampingState, lowCutState);
    else
        writeIndex = chans == 2 ? runSpace<true> (block, writeIndex, dampingState, lowCutState)
                                : runSpace<false> (block, writeIndex, dampingState, lowCutState);

    if (! stateIsFinite())
        reset();
}

bool SpaceProcessor::stateIsFinite() const noexcept
{
    // Everything written into the line passes through the damping filters, so a non-finite
    // sample always leaves them non-finite too.
    for (int c = 0; c < 2; ++c)
        if (! (std::isfinite (dampingState[c]) && std::isfinite (lowCutState[c])))
            return false;

    return true;
}
} // namespace zvvell::effects
