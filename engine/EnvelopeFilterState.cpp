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

namespace
{
using Filter = juce::dsp::StateVariableTPTFilter<float>;

// A filter's coefficients follow from its cutoff, resonance and rate alone, so setting the value
// it already has would compute the same coefficients again.
void setCutoff (Filter& filter, float cutoff)
{
    if (! (filter.getCutoffFrequency() == cutoff))
        filter.setCutoffFrequency (cutoff);
}

void setResonance (Filter& filter, float resonance)
{
    if (! (filter.getResonance() == resonance))
        filter.setResonance (resonance);
}
} // namespace

void EnvelopeFilterState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || chans < 1 || ! prepared || ! (amount > moduleSkipAmount))
        return;

    const float filterResonance = 0.25f + 0.72f * resonance;

    for (auto& filter : filters)
    {
        filter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
        setResonance (filter, filterResonance);
    }

    const float top = topCutoffHz();
    const float topRatio = top / minCutoffHz;
    const float attack = timeCoefficient (3.0, sampleRate);
    const float release = timeCoefficient (85.0, sampleRate);

    float* const ch0 = buffer.getWritePointer (0);
    float* const ch1 = chans > 1 ? buffer.getWritePointer (1) : nullptr;
    float lastBandPass[2] {};

    const float baseValue = base, depthValue = depth, sensitivityValue = sensitivity, minCutoff = minCutoffHz;
    const float amountValue = amount;
    const PeakFollower follow (attack, release);
    float env = envelope;
    int countdown = controlCountdown;

    // In stretches: first the envelope and the cutoff updates of the whole stretch (they read
    // the input before the filters change it), then the filters, sample by sample, taking each
    // new cutoff at its sample.
    constexpr int chunk = 64;
    constexpr int maxUpdates = chunk / controlInterval + 1;
    int updateAt[maxUpdates];
    float updateCutoff[maxUpdates];

    const auto runFilters = [&] (int from, int to)
    {
        for (int i = from; i < to; ++i)
        {
            // Each filter holds one channel: both are run on their channel 0.
            const float in0 = ch0[i];
            lastBandPass[0] = filters[0].processSample (0, in0);
            ch0[i] = in0 + amountValue * (makeUpGain * lastBandPass[0] - in0);

            if (ch1 != nullptr)
            {
                const float in1 = ch1[i];
                lastBandPass[1] = filters[1].processSample (0, in1);
                ch1[i] = in1 + amountValue * (makeUpGain * lastBandPass[1] - in1);
            }
        }
    };

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int end = std::min (numSamples, start + chunk);
        int updates = 0;

        for (int i = start; i < end; ++i)
        {
            env = follow (env, std::abs (monoSum (ch0, ch1, i)));

            if (--countdown <= 0)
            {
                countdown = controlInterval;
                // Ordered so that a NaN envelope gives position 0 rather than a NaN cutoff.
                const float position = std::min (1.0f, std::max (0.0f, baseValue + depthValue * (1.0f - std::exp (-sensitivityValue * env))));
                updateAt[updates] = i;
                updateCutoff[updates] = std::min (minCutoff * std::pow (topRatio, position), top);
                ++updates;
            }
        }

        int from = start;

        for (int u = 0; u < updates; ++u)
        {
            runFilters (from, updateAt[u]);

            for (auto& filter : filters)
                setCutoff (filter, updateCutoff[u]);

            from = updateAt[u];
        }

        runFilters (from, end);
    }

    envelope = env;
    controlCountdown = countdown;

    // A non-finite input sample would stay in the envelope and the filters for good.
    if (! (std::isfinite (envelope) && std::isfinite (lastBandPass[0]) && std::isfinite (lastBandPass[1])))
        reset();
}
} // namespace zvvell::effects
