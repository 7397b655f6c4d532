#include "engine/modules/EnvelopeFilterState.h"

#include "engine/dsp/LaneMath.h"
#include "engine/dsp/ModuleMath.h"

namespace zvvell::effects
{
namespace
{
constexpr float makeUpGain = 1.65f;
constexpr int controlInterval = 8;
} // namespace

void EnvelopeFilterState::prepare (double newSampleRate, int)
{
    sampleRate = moduleRate (newSampleRate);

    for (auto& band : filters)
        band.filter.setCoefficients (band.cutoffHz, band.resonance, sampleRate);

    prepared = true;
    reset();
}

void EnvelopeFilterState::reset()
{
    for (auto& band : filters)
        band.filter.reset();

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
// Both channels' band-pass in lanes 0 and 1 (lanes 2 and 3 run on zeros and are never read).
struct BandLanes
{
    FloatLanes g, gPlusR2, h;
};

BandLanes bandLanes (const TptLowPass& c) noexcept
{
    // The step adds g and 1 / resonance every time; the sum is the same number worked out once.
    const float gPlusR2 = c.g + c.r2;
    return { FloatLanes { c.g, c.g, c.g, c.g }, FloatLanes { gPlusR2, gPlusR2, gPlusR2, gPlusR2 }, FloatLanes { c.h, c.h, c.h, c.h } };
}
} // namespace

void EnvelopeFilterState::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || chans < 1 || ! prepared || ! (amount > moduleSkipAmount))
        return;

    // The coefficients follow from the cutoff, resonance and rate alone: they are worked out again
    // only when the cutoff or the resonance changes, once for both channels.
    const float filterResonance = 0.25f + 0.72f * resonance;
    TptLowPass& coefficients = filters[0].filter;

    if (! (filters[0].resonance == filterResonance))
        coefficients.setCoefficients (filters[0].cutoffHz, filterResonance, sampleRate);

    const float top = topCutoffHz();
    const float topRatio = top / minCutoffHz;
    const float attack = timeCoefficient (3.0, sampleRate);
    const float release = timeCoefficient (85.0, sampleRate);

    float* const ch0 = buffer.getWritePointer (0);
    float* const ch1 = chans > 1 ? buffer.getWritePointer (1) : nullptr;

    const float baseValue = base, depthValue = depth, sensitivityValue = sensitivity, minCutoff = minCutoffHz;
    const PeakFollower follow (attack, release);
    float env = envelope;
    int countdown = controlCountdown;
    float cutoff = filters[0].cutoffHz;

    // Runs the envelope from `from` up to and including the next sample where the cutoff moves and
    // returns that sample's index with its cutoff in `nextCutoff`, or numSamples when the block ends
    // first. It reads the input before the filters change it.
    float nextCutoff = cutoff;
    const auto runEnvelope = [&] (int from)
    {
        for (int i = from; i < numSamples; ++i)
        {
            env = follow (env, std::abs (monoSum (ch0, ch1, i)));

            if (--countdown <= 0)
            {
                countdown = controlInterval;
                // Ordered so that a NaN envelope gives position 0 rather than a NaN cutoff.
                const float position = std::min (1.0f, std::max (0.0f, baseValue + depthValue * (1.0f - std::exp (-sensitivityValue * env))));
                nextCutoff = std::min (minCutoff * std::pow (topRatio, position), top);
                return i;
            }
        }

        return numSamples;
    };

    const FloatLanes amountLanes { amount, amount, amount, amount };
    const FloatLanes makeUp { makeUpGain, makeUpGain, makeUpGain, makeUpGain };
    FloatLanes s1 { filters[0].filter.s1, filters[1].filter.s1, 0.0f, 0.0f };
    FloatLanes s2 { filters[0].filter.s2, filters[1].filter.s2, 0.0f, 0.0f };
    FloatLanes bandPass {};

    // Samples from..to with one set of coefficients, both channels at once.
    const auto runFilters = [&] (int from, int to, const BandLanes& c)
    {
        for (int i = from; i < to; ++i)
        {
            const FloatLanes in { ch0[i], ch1 != nullptr ? ch1[i] : 0.0f, 0.0f, 0.0f };
            bandPass = tptBandPassLanes (in, c.g, c.gPlusR2, c.h, s1, s2);
            const FloatLanes out = in + amountLanes * (makeUp * bandPass - in);
            ch0[i] = out[0];

            if (ch1 != nullptr)
                ch1[i] = out[1];
        }
    };

    // Stretch by stretch between cutoff updates: each pass works out the envelope and the
    // coefficients of the next stretch before it filters the current one, so that the library's
    // exp, pow and tan run while the filters' long chain of dependent steps is still going.
    BandLanes current = bandLanes (coefficients);
    int stretchStart = 0;
    int stretchEnd = runEnvelope (0);

    while (stretchStart < numSamples)
    {
        BandLanes next = current;
        int nextEnd = numSamples;

        if (stretchEnd < numSamples)
        {
            if (! (cutoff == nextCutoff))
            {
                cutoff = nextCutoff;
                coefficients.setCoefficients (cutoff, filterResonance, sampleRate);
                next = bandLanes (coefficients);
            }

            nextEnd = runEnvelope (stretchEnd + 1);
        }

        runFilters (stretchStart, stretchEnd, current);
        current = next;
        stretchStart = stretchEnd;
        stretchEnd = nextEnd;
    }

    envelope = env;
    controlCountdown = countdown;

    for (auto& band : filters)
    {
        band.cutoffHz = cutoff;
        band.resonance = filterResonance;
    }

    filters[1].filter.g = coefficients.g;
    filters[1].filter.r2 = coefficients.r2;
    filters[1].filter.h = coefficients.h;
    filters[0].filter.s1 = s1[0];
    filters[0].filter.s2 = s2[0];

    // A filter left out of the block keeps its state.
    if (ch1 != nullptr)
    {
        filters[1].filter.s1 = s1[1];
        filters[1].filter.s2 = s2[1];
    }

    // A non-finite input sample would stay in the envelope and the filters for good.
    if (! (std::isfinite (envelope) && std::isfinite (bandPass[0]) && (ch1 == nullptr || std::isfinite (bandPass[1]))))
        reset();
}
} // namespace zvvell::effects
