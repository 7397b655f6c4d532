#include "engine/DriveState.h"

#include "engine/LaneMath.h"
#include "engine/ModuleMath.h"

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

void DriveState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || chans < 1 || ! (amount > moduleSkipAmount))
        return;

    const float split = cutoffCoefficient (splitHz, sampleRate);
    const float pole = poleCoefficient (4.5, sampleRate);
    const float k = 1.0f + 10.0f * edge;

    // Per channel, in chunks: the split's one-pole runs sample by sample, the four tanh shapers
    // (no feedback) four samples at a time, then the DC blocker sample by sample. A chunk's tail
    // is padded with zeros so that every sample goes through the same four-lane arithmetic.
    constexpr int chunk = 64;
    alignas (16) float lowChunk[chunk];
    alignas (16) float inChunk[chunk];
    alignas (16) float shapedChunk[chunk];

    const FloatLanes gainLanes = splatLanes (gain), kLanes = splatLanes (k), edgeLanes = splatLanes (edge);
    const FloatLanes lowKeepLanes = splatLanes (lowKeep), levelLanes = splatLanes (level), amountLanes = splatLanes (amount);

    for (int c = 0; c < chans; ++c)
    {
        float* data = buffer.getWritePointer (c);
        float lowState = low[c];
        float prevIn = dcPrevInput[c];
        float prevOut = dcPrevOutput[c];

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int count = std::min (chunk, numSamples - start);
            float* block = data + start;

            for (int i = 0; i < count; ++i)
            {
                inChunk[i] = block[i];
                lowState += (block[i] - lowState) * split;
                lowChunk[i] = lowState;
            }

            const int padded = (count + floatLaneCount - 1) / floatLaneCount * floatLaneCount;

            for (int i = count; i < padded; ++i)
                inChunk[i] = lowChunk[i] = 0.0f;

            for (int i = 0; i < padded; i += floatLaneCount)
            {
                const FloatLanes x = loadLanes (inChunk + i);
                const FloatLanes lo = loadLanes (lowChunk + i);
                const FloatLanes hi = x - lo;

                const FloatLanes t1 = tanhLanes (gainLanes * x);
                const FloatLanes t2 = tanhLanes (gainLanes * hi);
                const FloatLanes t3 = tanhLanes (kLanes * t1);
                const FloatLanes t4 = tanhLanes (kLanes * t2);

                const FloatLanes full = t1 + edgeLanes * (t3 - t1);
                const FloatLanes highShaped = t2 + edgeLanes * (t4 - t2);
                const FloatLanes m = full + lowKeepLanes * ((lo + highShaped) - full);
                const FloatLanes y = x + amountLanes * (levelLanes * m - x);
                storeLanes (shapedChunk + i, y);
            }

            for (int i = 0; i < count; ++i)
            {
                const float y = shapedChunk[i];
                const float out = y - prevIn + pole * prevOut;
                prevIn = y;
                prevOut = out;
                block[i] = out;
            }
        }

        low[c] = lowState;
        dcPrevInput[c] = prevIn;
        dcPrevOutput[c] = prevOut;
    }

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
