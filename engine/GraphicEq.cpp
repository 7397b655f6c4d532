#include "engine/GraphicEq.h"

#include "engine/FloatLanes.h"
#include "engine/ModuleMath.h"

#include <cmath>

namespace zvvell::effects
{
namespace
{
constexpr float flushThreshold = 0.00000001f;

float flushed (float z) noexcept
{
    // Tiny states are flushed to zero; a non-finite state (from a non-finite input sample)
    // would otherwise stay in the filter for good.
    return (std::isfinite (z) && std::abs (z) > flushThreshold) ? z : 0.0f;
}
} // namespace

void GraphicEq::resetState()
{
    for (auto& channel : slots)
    {
        for (auto& slot : channel)
        {
            const juce::SpinLock::ScopedLockType lock (slot.lock);
            slot.z1 = 0.0f;
            slot.z2 = 0.0f;
        }
    }
}

void GraphicEq::updateCoefficients (double sampleRate, const std::array<float, numBands>& gainsDb)
{
    if (! (haveLastCoefficients && sampleRate == lastRate && gainsDb == lastGainsDb))
    {
        const double rate = moduleRate (sampleRate);

        for (int band = 0; band < numBands; ++band)
        {
            const double g = std::isfinite (gainsDb[(size_t) band]) ? (double) gainsDb[(size_t) band] : 0.0;
            const double linear = std::max (g <= -100.0 ? 0.0 : std::pow (10.0, g / 20.0), 1.0e-15);

            const double f = std::min (std::max (centreHz[(size_t) band], 2.0), 0.45 * rate);
            const double w0 = twoPi * f / rate;
            const double alpha = std::sin (w0) / (2.0 * q[(size_t) band]);
            const double A = std::sqrt (linear);
            const double cosW0 = std::cos (w0);

            const double a0 = 1.0 + alpha / A;
            auto& coefficients = lastCoefficients[band];
            coefficients[0] = (float) ((1.0 + alpha * A) / a0);
            coefficients[1] = (float) (-2.0 * cosW0 / a0);
            coefficients[2] = (float) ((1.0 - alpha * A) / a0);
            coefficients[3] = (float) (-2.0 * cosW0 / a0);
            coefficients[4] = (float) ((1.0 - alpha / A) / a0);
        }

        // A NaN rate or gain never compares equal, so such settings are simply recomputed.
        lastRate = sampleRate;
        lastGainsDb = gainsDb;
        haveLastCoefficients = true;
    }

    for (int band = 0; band < numBands; ++band)
    {
        const auto& coefficients = lastCoefficients[band];

        for (auto& channel : slots)
        {
            auto& slot = channel[band];
            const juce::SpinLock::ScopedLockType lock (slot.lock);
            slot.b0 = coefficients[0];
            slot.b1 = coefficients[1];
            slot.b2 = coefficients[2];
            slot.a1 = coefficients[3];
            slot.a2 = coefficients[4];
            slot.active = true;
        }
    }
}

namespace
{
// The five bands of channel 0 and channel 1 at once in lanes 0 and 1: the same operations
// in the same order as the one-channel cascade, so each lane's result is the same to the bit.
void runBothChannels (float* data0, float* data1, int numSamples, GraphicEqSlot (&slots)[GraphicEq::numChannels][GraphicEq::numBands]) noexcept
{
    constexpr int numBands = GraphicEq::numBands;
    FloatLanes b0[numBands], b1[numBands], b2[numBands], a1[numBands], a2[numBands], z1[numBands], z2[numBands];

    for (int b = 0; b < numBands; ++b)
    {
        const auto& left = slots[0][b];
        const auto& right = slots[1][b];
        b0[b] = FloatLanes { left.b0, right.b0, 0.0f, 0.0f };
        b1[b] = FloatLanes { left.b1, right.b1, 0.0f, 0.0f };
        b2[b] = FloatLanes { left.b2, right.b2, 0.0f, 0.0f };
        a1[b] = FloatLanes { left.a1, right.a1, 0.0f, 0.0f };
        a2[b] = FloatLanes { left.a2, right.a2, 0.0f, 0.0f };
        z1[b] = FloatLanes { left.z1, right.z1, 0.0f, 0.0f };
        z2[b] = FloatLanes { left.z2, right.z2, 0.0f, 0.0f };
    }

    for (int i = 0; i < numSamples; ++i)
    {
        FloatLanes x { data0[i], data1[i], 0.0f, 0.0f };

        for (int b = 0; b < numBands; ++b)
        {
            const FloatLanes y = b0[b] * x + z1[b];
            z1[b] = b1[b] * x - a1[b] * y + z2[b];
            z2[b] = b2[b] * x - a2[b] * y;
            x = y;
        }

        data0[i] = x[0];
        data1[i] = x[1];
    }

    for (int b = 0; b < numBands; ++b)
    {
        for (int c = 0; c < GraphicEq::numChannels; ++c)
        {
            slots[c][b].z1 = flushed (z1[b][c]);
            slots[c][b].z2 = flushed (z2[b][c]);
        }
    }
}

// The five bands of one channel as a cascade; an inactive slot passes the signal untouched.
void runOneChannel (float* data, int numSamples, GraphicEqSlot (&bands)[GraphicEq::numBands]) noexcept
{
    constexpr int numBands = GraphicEq::numBands;
    bool allActive = true;

    for (auto& slot : bands)
        allActive = allActive && slot.active;

    if (allActive)
    {
        float b0[numBands], b1[numBands], b2[numBands], a1[numBands], a2[numBands], z1[numBands], z2[numBands];

        for (int b = 0; b < numBands; ++b)
        {
            const auto& slot = bands[b];
            b0[b] = slot.b0, b1[b] = slot.b1, b2[b] = slot.b2, a1[b] = slot.a1, a2[b] = slot.a2;
            z1[b] = slot.z1, z2[b] = slot.z2;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            float x = data[i];

            for (int b = 0; b < numBands; ++b)
            {
                const float y = b0[b] * x + z1[b];
                z1[b] = b1[b] * x - a1[b] * y + z2[b];
                z2[b] = b2[b] * x - a2[b] * y;
                x = y;
            }

            data[i] = x;
        }

        for (int b = 0; b < numBands; ++b)
        {
            bands[b].z1 = flushed (z1[b]);
            bands[b].z2 = flushed (z2[b]);
        }

        return;
    }

    for (auto& slot : bands)
    {
        if (! slot.active)
            continue;

        const float b0 = slot.b0, b1 = slot.b1, b2 = slot.b2, a1 = slot.a1, a2 = slot.a2;
        float z1 = slot.z1, z2 = slot.z2;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = data[i];
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            data[i] = y;
        }

        slot.z1 = flushed (z1);
        slot.z2 = flushed (z2);
    }
}
} // namespace

void GraphicEq::process (juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const int chans = std::min (buffer.getNumChannels(), numChannels);

    if (chans <= 0)
        return;

    // A channel's five slots are held together for the block, always taken in channel and band
    // order (the coefficient update holds one at a time), so the bands run sample by sample as
    // one cascade whose five filters overlap in the processor.
    for (int c = 0; c < chans; ++c)
        for (auto& slot : slots[c])
            slot.lock.enter();

    bool allActive = true;

    for (int c = 0; c < chans; ++c)
        for (auto& slot : slots[c])
            allActive = allActive && slot.active;

    if (chans == 2 && allActive)
    {
        // Both channels' cascades in the lanes of one register.
        runBothChannels (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, slots);
    }
    else
    {
        for (int c = 0; c < chans; ++c)
            runOneChannel (buffer.getWritePointer (c), numSamples, slots[c]);
    }

    for (int c = chans; --c >= 0;)
        for (int b = numBands; --b >= 0;)
            slots[c][b].lock.exit();
}
} // namespace zvvell::effects
