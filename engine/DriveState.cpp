#include "engine/DriveState.h"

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

    for (int c = 0; c < chans; ++c)
    {
        float* data = buffer.getWritePointer (c);
        float lowState = low[c];
        float prevIn = dcPrevInput[c];
        float prevOut = dcPrevOutput[c];

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            lowState += (x - lowState) * split;
            const float hi = x - lowState;

            const float t1 = fastTanh (gain * x);
            const float t2 = fastTanh (gain * hi);
            const float t3 = fastTanh (k * t1);
            const float t4 = fastTanh (k * t2);

            const float full = t1 + edge * (t3 - t1);
            const float highShaped = t2 + edge * (t4 - t2);
            const float m = full + lowKeep * ((lowState + highShaped) - full);
            const float y = x + amount * (level * m - x);

            const float out = y - prevIn + pole * prevOut;
            prevIn = y;
            prevOut = out;
            data[i] = out;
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
