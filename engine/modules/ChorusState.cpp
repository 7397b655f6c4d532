#include "engine/modules/ChorusState.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

namespace zvvell::effects
{
namespace
{
constexpr float wetGain = 0.72f;
}

void ChorusState::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);
    const int length = std::max ((int) std::ceil (0.05 * sampleRate) + 2, 4);
    delayLine.setSize (2, length);
    reset();
}

void ChorusState::reset()
{
    delayLine.clear();
    low[0] = low[1] = 0.0f;
    phase = 0.0;
    writeIndex = 0;
}

void ChorusState::updateSettings (const EngineFrame& frame)
{
    rateHz = clampSetting (frame.chorusRateHz, 0.03f, 8.0f, neutralFrame.chorusRateHz);
    depthMs = clampSetting (frame.chorusDepthMs, 0.0f, 20.0f, neutralFrame.chorusDepthMs);
    baseDelayMs = 10.0f;
    amount = clampSetting (frame.chorusAmount, 0.0f, 1.0f, 0.0f);
    phaseSpread = 0.86f;
    splitHz = 155.0f;
}

namespace
{
// The LFO sines are re-anchored on the phase (two fast sines per channel) every this many samples
// and rotated by the block's step in between, which keeps them within about 1e-13 of the direct
// sine, far below single-precision resolution.
constexpr int lfoAnchorInterval = 64;

struct ChorusBlock
{
    float* io[2];
    float* line[2];
    int numSamples;
    int length;
    float split, depth, base, maxDelay, amount, wet;
    double lfoStep, cosStep, sinStep;
    double offsets[2];
};

// The value of the line `delay` samples before `write`, linearly interpolated. The delay lies
// within 1 .. length - 2, so the position is at least 0 after one wrap (at most length after
// rounding), its truncation is its floor and one subtraction wraps the index.
inline float readLine (const float* line, int length, float lengthF, int write, float delay) noexcept
{
    float position = (float) write - delay;

    while (position < 0.0f)
        position += lengthF;

    const int whole = (int) position;
    const int index = whole < length ? whole : whole - length;
    const float frac = position - (float) whole;
    const float a = line[index];
    const float b = line[index + 1 < length ? index + 1 : 0];
    return a + frac * (b - a);
}

template <int chans>
void runChorus (const ChorusBlock& p, float (&low)[2], double& phase, std::int32_t& writeIndex) noexcept
{
    // Everything in locals: the stores to the buffer and the line could otherwise alias any
    // float the loop reads through a reference.
    float* const io0 = p.io[0];
    float* const io1 = p.io[1];
    float* const line0 = p.line[0];
    float* const line1 = p.line[1];
    const int numSamples = p.numSamples;
    const int length = p.length;
    const auto lengthF = (float) length;
    const float split = p.split, depth = p.depth, base = p.base, maxDelay = p.maxDelay;
    const float amount = p.amount, wet = p.wet;
    const double lfoStep = p.lfoStep, cosStep = p.cosStep, sinStep = p.sinStep;
    const double offset0 = p.offsets[0], offset1 = p.offsets[1];

    float low0 = low[0], low1 = low[1];
    double lfoPhase = phase;
    int write = writeIndex;

    for (int start = 0; start < numSamples; start += lfoAnchorInterval)
    {
        const int end = std::min (numSamples, start + lfoAnchorInterval);

        // sin and cos of each channel's LFO argument, rotated by the step every sample.
        double sin0 = fastSin (lfoPhase + offset0), cos0 = fastSin (lfoPhase + offset0 + pi / 2.0);
        double sin1 = 0.0, cos1 = 0.0;

        if (chans == 2)
        {
            sin1 = fastSin (lfoPhase + offset1);
            cos1 = fastSin (lfoPhase + offset1 + pi / 2.0);
        }

        for (int i = start; i < end; ++i)
        {
            const float in0 = io0[i];
            low0 += (in0 - low0) * split;
            const float high0 = in0 - low0;

            const float delay0 = clampDelay ((0.5f + 0.5f * (float) sin0) * depth + base, maxDelay);
            const float delayed0 = readLine (line0, length, lengthF, write, delay0);
            line0[write] = high0;

            if (chans == 2)
            {
                const float in1 = io1[i];
                low1 += (in1 - low1) * split;
                const float high1 = in1 - low1;

                const float delay1 = clampDelay ((0.5f + 0.5f * (float) sin1) * depth + base, maxDelay);
                const float delayed1 = readLine (line1, length, lengthF, write, delay1);
                line1[write] = high1;

                const float lowMono = (low0 + low1) / 2.0f;
                io0[i] = low0 + amount * (lowMono - low0) + high0 + wet * delayed0;
                io1[i] = low1 + amount * (lowMono - low1) + high1 + wet * delayed1;

                const double nextSin1 = sin1 * cosStep + cos1 * sinStep;
                cos1 = cos1 * cosStep - sin1 * sinStep;
                sin1 = nextSin1;
            }
            else
            {
                // The mono sum of one channel is its own low part; the fold term is kept so that
                // a non-finite low part gives the same result as on two channels.
                io0[i] = low0 + amount * (low0 - low0) + high0 + wet * delayed0;
            }

            const double nextSin0 = sin0 * cosStep + cos0 * sinStep;
            cos0 = cos0 * cosStep - sin0 * sinStep;
            sin0 = nextSin0;

            lfoPhase = wrapPhase (lfoPhase + lfoStep);

            if (++write >= length)
                write = 0;
        }
    }

    low[0] = low0;
    low[1] = low1;
    phase = lfoPhase;
    writeIndex = write;
}

// The same steps as runChorus, for blocks whose shortest possible delay is longer than an anchor
// interval: the reads of such a stretch see nothing that the stretch writes, so each stretch runs
// the split filters and the LFO sample by sample, then reads the line and mixes four samples at a
// time, then writes its highs into the line. Each sample goes through the same operations as in
// runChorus, so the results are the same to the bit.
template <int chans>
void runChorusChunked (const ChorusBlock& p, float (&low)[2], double& phase, std::int32_t& writeIndex) noexcept
{
    constexpr int chunk = lfoAnchorInterval;
    float* const io[2] { p.io[0], p.io[1] };
    float* const line[2] { p.line[0], p.line[1] };
    const int numSamples = p.numSamples;
    const int length = p.length;
    const float split = p.split;
    const double lfoStep = p.lfoStep, cosStep = p.cosStep, sinStep = p.sinStep;
    const double offset0 = p.offsets[0], offset1 = p.offsets[1];

    const auto splat = [] (float v) { return FloatLanes { v, v, v, v }; };
    const FloatLanes one = splat (1.0f), half = splat (0.5f), depth = splat (p.depth), base = splat (p.base);
    const FloatLanes maxDelay = splat (p.maxDelay), lengths = splat ((float) length);
    const FloatLanes amount = splat (p.amount), wet = splat (p.wet);
    const IntLanes lengthsInt { length, length, length, length };
    const IntLanes steps { 0, 1, 2, 3 };

    // Zeroed so that the lanes past a block's end compute from defined values.
    alignas (16) float lowChunk[2][chunk] {};
    alignas (16) float highChunk[2][chunk] {};
    alignas (16) float lfoChunk[2][chunk] {};

    float low0 = low[0], low1 = low[1];
    double lfoPhase = phase;
    int write = writeIndex;

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = std::min (chunk, numSamples - start);

        // The split filters and the LFO sines, sample by sample (see runChorus).
        double sin0 = fastSin (lfoPhase + offset0), cos0 = fastSin (lfoPhase + offset0 + pi / 2.0);
        double sin1 = 0.0, cos1 = 0.0;

        if (chans == 2)
        {
            sin1 = fastSin (lfoPhase + offset1);
            cos1 = fastSin (lfoPhase + offset1 + pi / 2.0);
        }

        for (int i = 0; i < count; ++i)
        {
            const float in0 = io[0][start + i];
            low0 += (in0 - low0) * split;
            lowChunk[0][i] = low0;
            highChunk[0][i] = in0 - low0;
            lfoChunk[0][i] = (float) sin0;

            if (chans == 2)
            {
                const float in1 = io[1][start + i];
                low1 += (in1 - low1) * split;
                lowChunk[1][i] = low1;
                highChunk[1][i] = in1 - low1;
                lfoChunk[1][i] = (float) sin1;

                const double nextSin1 = sin1 * cosStep + cos1 * sinStep;
                cos1 = cos1 * cosStep - sin1 * sinStep;
                sin1 = nextSin1;
            }

            const double nextSin0 = sin0 * cosStep + cos0 * sinStep;
            cos0 = cos0 * cosStep - sin0 * sinStep;
            sin0 = nextSin0;

            lfoPhase = wrapPhase (lfoPhase + lfoStep);
        }

        // Delays, reads (as readLine) and the mix, four samples at a time; lanes past the
        // block's end are never stored.
        IntLanes writes = write + steps;
        writes -= lengthsInt & (writes >= lengthsInt);

        for (int i = 0; i < count; i += floatLaneCount)
        {
            FloatLanes lows[2], highs[2], delayed[2];

            for (int c = 0; c < chans; ++c)
            {
                lows[c] = loadLanes (lowChunk[c] + i);
                highs[c] = loadLanes (highChunk[c] + i);

                // clampDelay: std::max (1, delay), then std::min (maxDelay, that). maxps gives its
                // first operand when it is the greater and the second otherwise (NaN included), as
                // std::max (1, delay) does; minps likewise for std::min.
                const FloatLanes swept = (half + half * loadLanes (lfoChunk[c] + i)) * depth + base;
                const FloatLanes atLeastOne = _mm_max_ps (swept, one);
                const FloatLanes delay = _mm_min_ps (atLeastOne, maxDelay);

                FloatLanes position = __builtin_convertvector (writes, FloatLanes) - delay;
                position += (FloatLanes) ((IntLanes) lengths & (position < 0.0f));
                delayed[c] = readLineRunLanes (line[c], length, position);
            }

            const int valid = std::min (floatLaneCount, count - i);

            if (chans == 2)
            {
                const FloatLanes lowMono = (lows[0] + lows[1]) / 2.0f;
                const FloatLanes out0 = lows[0] + amount * (lowMono - lows[0]) + highs[0] + wet * delayed[0];
                const FloatLanes out1 = lows[1] + amount * (lowMono - lows[1]) + highs[1] + wet * delayed[1];

                if (valid == floatLaneCount)
                {
                    storeLanes (io[0] + start + i, out0);
                    storeLanes (io[1] + start + i, out1);
                }
                else
                {
                    for (int j = 0; j < valid; ++j)
                    {
                        io[0][start + i + j] = out0[j];
                        io[1][start + i + j] = out1[j];
                    }
                }
            }
            else
            {
                const FloatLanes out0 = lows[0] + amount * (lows[0] - lows[0]) + highs[0] + wet * delayed[0];

                if (valid == floatLaneCount)
                    storeLanes (io[0] + start + i, out0);
                else
                    for (int j = 0; j < valid; ++j)
                        io[0][start + i + j] = out0[j];
            }

            writes += floatLaneCount;
            writes -= lengthsInt & (writes >= lengthsInt);
        }

        // The stretch's highs into the line, after all its reads: up to the line's end, then the
        // rest from its start.
        const int beforeEnd = std::min (count, length - write);

        for (int c = 0; c < chans; ++c)
        {
            std::copy (highChunk[c], highChunk[c] + beforeEnd, line[c] + write);
            std::copy (highChunk[c] + beforeEnd, highChunk[c] + count, line[c]);
        }

        write = beforeEnd < count ? count - beforeEnd : write + count;

        if (write >= length)
            write = 0;
    }

    low[0] = low0;
    low[1] = low1;
    phase = lfoPhase;
    writeIndex = write;
}
} // namespace

void ChorusState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min ({ buffer.getNumChannels(), 2, delayLine.getNumChannels() });
    const int length = delayLine.getNumSamples();

    if (numSamples <= 0 || chans < 1 || length <= 3 || ! (amount > moduleSkipAmount))
        return;

    const double ms = 0.001 * sampleRate;
    ChorusBlock block;
    block.io[0] = buffer.getWritePointer (0);
    block.io[1] = chans > 1 ? buffer.getWritePointer (1) : nullptr;
    block.line[0] = delayLine.getWritePointer (0);
    block.line[1] = delayLine.getWritePointer (1);
    block.numSamples = numSamples;
    block.length = length;
    block.split = cutoffCoefficient (splitHz, sampleRate);
    block.depth = (float) (depthMs * ms);
    block.base = (float) (baseDelayMs * ms);
    block.maxDelay = (float) (length - 2);
    block.amount = amount;
    block.wet = wetGain * amount;
    block.lfoStep = twoPi * rateHz / sampleRate;
    block.cosStep = std::cos (block.lfoStep);
    block.sinStep = std::sin (block.lfoStep);

    // LFO offsets in radians: none for one channel, -/+ phaseSpread quarter turns for two.
    const double quarterTurn = twoPi / 4.0;
    block.offsets[0] = chans == 2 ? -phaseSpread * quarterTurn : 0.0;
    block.offsets[1] = phaseSpread * quarterTurn;

    // The delay is never shorter than the base delay, less a rounding margin (or the longest
    // delay when that is shorter); at very low rates it is too short for stretches of a whole
    // anchor interval and the sample-by-sample loop runs.
    const bool longDelays = std::min (block.base, block.maxDelay) - 2.0f > (float) lfoAnchorInterval;

    if (chans == 2)
        longDelays ? runChorusChunked<2> (block, low, phase, writeIndex) : runChorus<2> (block, low, phase, writeIndex);
    else
        longDelays ? runChorusChunked<1> (block, low, phase, writeIndex) : runChorus<1> (block, low, phase, writeIndex);

    if (! stateIsFinite())
        reset();
}

bool ChorusState::stateIsFinite() const noexcept
{
    // Everything entering the line passes through the split filters, so a non-finite sample
    // always leaves them non-finite too.
    return std::isfinite (low[0]) && std::isfinite (low[1]) && std::isfinite (phase);
}
} // namespace zvvell::effects
