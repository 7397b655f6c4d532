#include "engine/EnvelopeFilterState.h"

#include "engine/ModuleMath.h"

namespace zvvell::effects
{
namespace
{
constexpr float makeUpGain = 1.65f;
constexpr int controlInterval = 8;
} // namespace

void EnvelopeFilterState::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = moduleRate (newSampleRate);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (maximumBlockSize, 1), 1 };

    for (auto& filter : filters)
    {
        filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        filter.prepare (spec);
    }

    prepared = true;
    reset();
}

void EnvelopeFilterState::reset()
{
    for (auto& filter : filters)
        filter.reset();

    envelope = 0.0f;
    controlCountdown = 0;
}

void EnvelopeFilterState::updateSettings (const EngineFrame& frame)
{
    const float rawResonance = std::isfinite (frame.filterResonance) ? frame.filterResonance : neutralFrame.filterResonance;

    base = clampSetting (frame.filterBase, 0.0f, 1.0f, neutralFrame.filterBase);
    depth = clampSetting (frame.filterDepth, -1.0f, 1.0f, neutralFrame.filterDepth);
    sensitivity = clampSetting (3.0f + 5.0f * rawResonance, 0.25f, 24.0f, 3.0f + 5.0f * neutralFrame.filterResonance);
    resonance = std::clamp (rawResonance, 0.0f, 1.0f);
    amount = clampSetting (frame.filterAmount, 0.0f, 1.0f, 0.0f);
    minCutoffHz = 85.0f;
    maxCutoffHz = 3200.0f;
    mode = 1;
}

float EnvelopeFilterState::topCutoffHz() const noexcept
{
    return (float) std::min (0.45 * sampleRate, (double) maxCutoffHz);
}

void EnvelopeFilterState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || chans < 1 || ! prepared || ! (amount > moduleSkipAmount))
        return;

    for (auto& filter : filters)
    {
        filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        filter.setResonance (0.25f + 0.72f * resonance);
    }

    const float top = topCutoffHz();
    const float topRatio = top / minCutoffHz;
    const float attack = timeCoefficient (3.0, sampleRate);
    const float release = timeCoefficient (85.0, sampleRate);

    float* ch0 = buffer.getWritePointer (0);
    float* ch1 = chans > 1 ? buffer.getWritePointer (1) : nullptr;
    float lastBandPass[2] {};

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = monoSum (ch0, ch1, i);
        envelope = followPeak (envelope, std::abs (x), attack, release);

        if (--controlCountdown <= 0)
        {
            controlCountdown = controlInterval;
            // Ordered so that a NaN envelope gives position 0 rather than a NaN cutoff.
            const float position = std::min (1.0f, std::max (0.0f, base + depth * (1.0f - std::exp (-sensitivity * envelope))));
            const float cutoff = std::min (minCutoffHz * std::pow (topRatio, position), top);

            for (auto& filter : filters)
                filter.setCutoffFrequency (cutoff);
        }

        // Each filter holds one channel: both are run on their channel 0.
        lastBandPass[0] = filters[0].processSample (0, ch0[i]);
        ch0[i] += amount * (makeUpGain * lastBandPass[0] - ch0[i]);

        if (ch1 != nullptr)
        {
            lastBandPass[1] = filters[1].processSample (0, ch1[i]);
            ch1[i] += amount * (makeUpGain * lastBandPass[1] - ch1[i]);
        }
    }

    // A non-finite input sample would stay in the envelope and the filters for good.
    if (! (std::isfinite (envelope) && std::isfinite (lastBandPass[0]) && std::isfinite (lastBandPass[1])))
        reset();
}
} // namespace zvvell::effects
