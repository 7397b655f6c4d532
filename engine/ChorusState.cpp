/*
 * Adds a chorus to a buffer in place: each channel is split by a one-pole low-pass, only the highs
 * go through a short delay line with a moving read point, and the delayed highs are added over the
 * signal. prepare sizes and clears the line, updateSettings turns a frame into clamped settings,
 * and process uses both. The filter memories, LFO phase and write index carry over between blocks
 * so that consecutive blocks join smoothly. process does nothing while the line has three samples
 * or fewer, so prepare has to come first.
 */
#include "engine/ChorusState.h"

#include "engine/ModuleMath.h"

namespace zvvell::effects
{
namespace
{
constexpr float wetGain = 0.72f;
}

void ChorusState::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);
    // At a sampleRate of 48000 this is 2400 + 2 = 2402 samples. The settings reach at most 10 + 20
    // = 30 ms, or 1440 samples, which fits.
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

void ChorusState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min ({ buffer.getNumChannels(), 2, delayLine.getNumChannels() });
    const int length = delayLine.getNumSamples();

    // Written as a negated comparison so that a NaN amount returns too. A skipped block leaves the
    // line, filters and phase as they were.
    if (numSamples <= 0 || chans < 1 || length <= 3 || ! (amount > moduleSkipAmount))
        return;

    const double ms = 0.001 * sampleRate;
    const float split = cutoffCoefficient (splitHz, sampleRate);
    const auto depth = (float) (depthMs * ms);
    const auto base = (float) (baseDelayMs * ms);
    const double lfoStep = twoPi * rateHz / sampleRate;
    const auto maxDelay = (float) (length - 2);
    const auto lengthF = (float) length;
    const float wet = wetGain * amount;

    // LFO offsets in radians: none for one channel, -/+ phaseSpread quarter turns for two.
    const double quarterTurn = twoPi / 4.0;
    // With phaseSpread 0.86 the two channels sit 77.4 degrees either side of the phase, 154.8
    // degrees apart.
    const double offsets[2] { chans == 2 ? -phaseSpread * quarterTurn : 0.0, phaseSpread * quarterTurn };

    float* io[2] { buffer.getWritePointer (0), chans > 1 ? buffer.getWritePointer (1) : nullptr };
    float* line[2] { delayLine.getWritePointer (0), delayLine.getWritePointer (1) };

    // The state in locals for the loop: the buffer writes cannot then force it back to memory.
    float lowPart[2] { low[0], low[1] };
    double lfoPhase = phase;
    int write = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        float high[2] {};
        float delayed[2] {};

        for (int c = 0; c < chans; ++c)
        {
            // The highs are what the low-pass leaves over, so low plus high gives the input back.
            lowPart[c] += (io[c][i] - lowPart[c]) * split;
            high[c] = io[c][i] - lowPart[c];
        }

        const float lowMono = chans == 2 ? (lowPart[0] + lowPart[1]) / 2.0f : lowPart[0];

        for (int c = 0; c < chans; ++c)
        {
            const auto lfo = (float) fastSin (lfoPhase + offsets[c]);
            // The sine is mapped from -1..1 to 0..depth above the base: a depthMs of 4 sweeps from
            // 10 to 14 ms.
            const float delay = clampDelay ((0.5f + 0.5f * lfo) * depth + base, maxDelay);

            // The read point trails the write point and wraps: write 100, delay 480 and length
            // 2402 give -380, then 2022.
            float position = (float) write - delay;

            while (position < 0.0f)
                position += lengthF;

            // position is at least 0 here (at most length after rounding), so truncation is floor.
            const int whole = (int) position;
            const int index = whole < length ? whole : whole - length;
            const float frac = position - (float) whole;
            const float a = line[c][index];
            const float b = line[c][index + 1 < length ? index + 1 : 0];
            delayed[c] = a + frac * (b - a);

            // Only the undelayed highs are stored, so the line has no feedback.
            line[c][write] = high[c];
        }

        for (int c = 0; c < chans; ++c)
            io[c][i] = lowPart[c] + amount * (lowMono - lowPart[c]) + high[c] + wet * delayed[c];

        lfoPhase = wrapPhase (lfoPhase + lfoStep);

        if (++write >= length)
            write = 0;
    }

    low[0] = lowPart[0];
    low[1] = lowPart[1];
    phase = lfoPhase;
    writeIndex = write;

    // One bad sample would stay in the low-pass memories for good; reset clears the line along
    // with them.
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
