/*
 * Adds a two-channel feedback echo to the buffer in place, leaving the dry signal at full level.
 * Each sample reads four taps from the delay line, writes a damped blend of input and echoes back
 * into it, and adds the echoes without their lows to the output. prepare must size the line before
 * process can work, and the write position and filter states carry over between blocks.
 */
#include "engine/SpaceProcessor.h"

#include "engine/ModuleMath.h"

namespace zvvell::effects
{
namespace
{
// The two tap weights sum to 1, so feedback, at most 0.82, sets how much returns to the line.
constexpr float ownTap = 0.72f;
constexpr float otherTap = 0.28f;
constexpr float wetGain = 0.82f;
} // namespace

void SpaceProcessor::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);
    // The longest tap is 1.113 x 650 ms = 723 ms, which fits in 750 ms; at 48 kHz the line has
    // 36002 samples.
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

float SpaceProcessor::readDelaySample (int channel, float delaySamples) const noexcept
{
    const int length = delayLine.getNumSamples();
    const float* line = delayLine.getReadPointer (channel);

    // writeIndex is the slot written next and still holds the oldest sample, so a delay below 1
    // would blend that in. With writeIndex 10, delay 12.25 and length 100, position becomes 97.75.
    float position = (float) writeIndex - delaySamples;

    while (position < 0.0f)
        position += (float) length;

    // Adding the length to a tiny negative position can round to exactly length, which the modulo
    // turns into 0.
    const int index = (int) position % length;
    const float frac = position - std::floor (position);
    const float a = line[index];
    return a + frac * (line[(index + 1) % length] - a);
}

void SpaceProcessor::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min ({ buffer.getNumChannels(), 2, delayLine.getNumChannels() });
    const int length = delayLine.getNumSamples();

    // Skipping leaves the line and filters untouched, so old echoes resume when the amount rises
    // again. The negated test also catches NaN.
    if (numSamples <= 0 || chans < 1 || length <= 3 || ! (amount > moduleSkipAmount))
        return;

    const auto delay = (float) (timeMs * 0.001 * sampleRate);
    const auto maxDelay = (float) (length - 2);
    const float dampingCoefficient = cutoffCoefficient (std::min (0.45 * sampleRate, (double) dampingHz), sampleRate);
    const float lowCutCoefficient = cutoffCoefficient (lowCutHz, sampleRate);
    const int other = chans == 2 ? 1 : 0;
    const float wet = wetGain * amount;

    // The taps do not move within a block.
    const float tapA = clampDelay (delay, maxDelay);
    // The unequal ratios keep the echoes apart: a delay of 4800 samples gives taps at 4800,
    // 2942.4, 5342.4 and 3508.8.
    const float tapB = clampDelay (0.613f * delay, maxDelay);
    const float tapC = clampDelay (1.113f * delay, maxDelay);
    const float tapD = clampDelay (0.731f * delay, maxDelay);

    float* io0 = buffer.getWritePointer (0);
    float* io1 = chans == 2 ? buffer.getWritePointer (1) : nullptr;
    float* line0 = delayLine.getWritePointer (0);
    float* line1 = delayLine.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float in0 = io0[i];
        const float in1 = io1 != nullptr ? io1[i] : 0.0f;
        const float inOther = io1 != nullptr ? in1 : in0;

        const float a = readDelaySample (0, tapA);
        const float b = readDelaySample (other, tapB);
        const float c = readDelaySample (other, tapC);
        const float d = readDelaySample (0, tapD);

        const float wet0 = ownTap * a + otherTap * b;
        const float wet1 = ownTap * c + otherTap * d;

        // Spread 0 returns each side to its own line, 0.5 an equal mix, and 1 swaps the sides.
        const float side0 = wet0 + spread * (wet1 - wet0);
        const float side1 = wet1 + spread * (wet0 - wet1);

        const float mono = io1 != nullptr ? (in0 + in1) / 2.0f : in0;
        const float write0 = mono + spread * (in0 - mono) + feedback * side0;
        const float write1 = mono + spread * (inOther - mono) + feedback * side1;

        // Damping sits inside the loop, so each repeat is filtered again.
        dampingState[0] += (write0 - dampingState[0]) * dampingCoefficient;
        dampingState[1] += (write1 - dampingState[1]) * dampingCoefficient;
        line0[writeIndex] = dampingState[0];

        if (chans == 2)
            line1[writeIndex] = dampingState[1];

        // The low cut subtracts a low-passed copy and acts on the output only, not on the
        // feedback.
        lowCutState[0] += (wet0 - lowCutState[0]) * lowCutCoefficient;
        io0[i] = in0 + wet * (wet0 - lowCutState[0]);

        if (io1 != nullptr)
        {
            lowCutState[1] += (wet1 - lowCutState[1]) * lowCutCoefficient;
            io1[i] = in1 + wet * (wet1 - lowCutState[1]);
        }

        if (++writeIndex >= length)
            writeIndex = 0;
    }

    // A NaN would otherwise keep circulating through the feedback.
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
