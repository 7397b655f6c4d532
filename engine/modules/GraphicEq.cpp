#include "engine/modules/GraphicEq.h"

#include "engine/dsp/FloatLanes.h"
#include "engine/dsp/ModuleMath.h"
#include "engine/modules/OutputStage.h"
#include "engine/modules/WidthAndBlend.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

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

void GraphicEq::computeCoefficients (double sampleRate, const std::array<float, numBands>& gainsDb)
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

}

void GraphicEq::storeCoefficients (GraphicEqSlot& slot, int band) const noexcept
{
    const auto& coefficients = lastCoefficients[band];
    slot.b0 = coefficients[0];
    slot.b1 = coefficients[1];
    slot.b2 = coefficients[2];
    slot.a1 = coefficients[3];
    slot.a2 = coefficients[4];
    slot.active = true;
}

void GraphicEq::updateCoefficients (double sampleRate, const std::array<float, numBands>& gainsDb)
{
    computeCoefficients (sampleRate, gainsDb);

    for (int band = 0; band < numBands; ++band)
    {
        for (auto& channel : slots)
        {
            auto& slot = channel[band];
            const juce::SpinLock::ScopedLockType lock (slot.lock);
            storeCoefficients (slot, band);
        }
    }
}

namespace
{
// One transposed direct form II step in every lane: the plain cascade's operations in its order.
// A lane whose `keep` is all ones keeps its state (its band has no sample at this step).
struct BiquadLanes
{
    FloatLanes b0, b1, b2, a1, a2, z1, z2;

    FloatLanes step (FloatLanes x) noexcept
    {
        const FloatLanes y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    FloatLanes step (FloatLanes x, FloatLanes keep) noexcept
    {
        const FloatLanes y = b0 * x + z1;
        const FloatLanes nextZ1 = b1 * x - a1 * y + z2;
        const FloatLanes nextZ2 = b2 * x - a2 * y;
        z1 = _mm_or_ps (_mm_and_ps (keep, z1), _mm_andnot_ps (keep, nextZ1));
        z2 = _mm_or_ps (_mm_and_ps (keep, z2), _mm_andnot_ps (keep, nextZ2));
        return y;
    }
};

// The five bands of both channels as a pipeline: the ten filters sit in the lanes of three
// registers, band-major (lo = [L0 R0 L1 R1], mid = [L2 R2 L3 R3], hi = [L4 R4 - -]), and at step t
// band b filters sample t - b, taking the output band b - 1 gave at step t - 1. So the ten
// filters of a step are independent and run side by side, where the plain cascade passes each
// sample through the five bands one after another. Each lane does the plain cascade's operations
// in its order, so every output and state is the same to the bit. A band whose sample lies outside
// the block (in the first and last four steps) keeps its state.
// `fresh (t)` gives the sample pair t as [left right 0 0]; it is called once for each t, in order.
template <typename Fresh>
void runBothChannels (float* data0, float* data1, int numSamples, GraphicEqSlot (&slots)[GraphicEq::numChannels][GraphicEq::numBands],
                      Fresh&& fresh) noexcept
{
    constexpr int numBands = GraphicEq::numBands;
    constexpr int latency = numBands - 1;

    // Register r, lane l: band 2r + l / 2 of channel l % 2; the hi register's last two lanes are
    // spare (zero coefficients and state, never read).
    BiquadLanes bands[3] {};

    for (int band = 0; band < numBands; ++band)
    {
        for (int c = 0; c < GraphicEq::numChannels; ++c)
        {
            auto& r = bands[band / 2];
            const int lane = 2 * (band % 2) + c;
            const auto& slot = slots[c][band];
            r.b0[lane] = slot.b0, r.b1[lane] = slot.b1, r.b2[lane] = slot.b2;
            r.a1[lane] = slot.a1, r.a2[lane] = slot.a2;
            r.z1[lane] = slot.z1, r.z2[lane] = slot.z2;
        }
    }

    BiquadLanes lo = bands[0], mid = bands[1], hi = bands[2];
    FloatLanes yLo {}, yMid {}, yHi {};

    // The inputs of a step: the new sample pair, and the outputs of the step before moved one band on.
    const auto inputs = [&] (int t, FloatLanes& xLo, FloatLanes& xMid, FloatLanes& xHi)
    {
        xLo = _mm_movelh_ps (t < numSamples ? fresh (t) : FloatLanes {}, yLo);
        xMid = _mm_shuffle_ps (yLo, yMid, _MM_SHUFFLE (1, 0, 3, 2));
        xHi = _mm_movehl_ps (FloatLanes {}, yMid);
    };

    // The first and last four steps, where some bands have no sample.
    const auto edgeStep = [&] (int t)
    {
        FloatLanes keep[3];

        for (int r = 0; r < 3; ++r)
        {
            IntLanes bits {};

            for (int lane = 0; lane < 4; ++lane)
            {
                const int band = 2 * r + lane / 2;
                bits[lane] = band < numBands && t - band >= 0 && t - band < numSamples ? 0 : -1;
            }

            keep[r] = (FloatLanes) bits;
        }

        FloatLanes xLo, xMid, xHi;
        inputs (t, xLo, xMid, xHi);
        yLo = lo.step (xLo, keep[0]);
        yMid = mid.step (xMid, keep[1]);
        yHi = hi.step (xHi, keep[2]);

        if (t >= latency)
        {
            data0[t - latency] = yHi[0];
            data1[t - latency] = yHi[1];
        }
    };

    const int steps = numSamples + latency;
    int t = 0;

    for (; t < latency; ++t)
        edgeStep (t);

    // Every band has a sample at the steps latency .. numSamples - 1.
    for (; t < numSamples; ++t)
    {
        const FloatLanes xLo = _mm_movelh_ps (fresh (t), yLo);
        const FloatLanes xMid = _mm_shuffle_ps (yLo, yMid, _MM_SHUFFLE (1, 0, 3, 2));
        const FloatLanes xHi = _mm_movehl_ps (FloatLanes {}, yMid);
        yLo = lo.step (xLo);
        yMid = mid.step (xMid);
        yHi = hi.step (xHi);
        data0[t - latency] = yHi[0];
        data1[t - latency] = yHi[1];
    }

    for (; t < steps; ++t)
        edgeStep (t);

    bands[0] = lo, bands[1] = mid, bands[2] = hi;

    for (int band = 0; band < numBands; ++band)
    {
        for (int c = 0; c < GraphicEq::numChannels; ++c)
        {
            const auto& r = bands[band / 2];
            const int lane = 2 * (band % 2) + c;
            slots[c][band].z1 = flushed (r.z1[lane]);
            slots[c][band].z2 = flushed (r.z2[lane]);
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
    const int chans = std::min (buffer.getNumChannels(), numChannels);

    if (chans <= 0)
        return;

    // A channel's five slots are held together for the block, always taken in channel and band
    // order (the coefficient update holds one at a time), so the bands run sample by sample as
    // one cascade whose five filters overlap in the processor.
    for (int c = 0; c < chans; ++c)
        for (auto& slot : slots[c])
            slot.lock.enter();

    runLocked (buffer, chans);

    for (int c = chans; --c >= 0;)
        for (int b = numBands; --b >= 0;)
            slots[c][b].lock.exit();
}

void GraphicEq::updateAndProcess (juce::AudioBuffer<float>& buffer, double sampleRate, const std::array<float, numBands>& gainsDb)
{
    computeCoefficients (sampleRate, gainsDb);

    // Every slot is held, in channel and band order as process takes them, from the storing of
    // its coefficients to the end of the block.
    for (auto& channel : slots)
        for (auto& slot : channel)
            slot.lock.enter();

    for (auto& channel : slots)
        for (int band = 0; band < numBands; ++band)
            storeCoefficients (channel[band], band);

    const int chans = std::min (buffer.getNumChannels(), numChannels);

    if (chans > 0)
        runLocked (buffer, chans);

    for (int c = numChannels; --c >= 0;)
        for (int b = numBands; --b >= 0;)
            slots[c][b].lock.exit();
}

void GraphicEq::runLocked (juce::AudioBuffer<float>& buffer, int chans) noexcept
{
    const int numSamples = buffer.getNumSamples();
    bool allActive = true;

    for (int c = 0; c < chans; ++c)
        for (auto& slot : slots[c])
            allActive = allActive && slot.active;

    if (chans == 2 && allActive)
    {
        // Both channels' cascades in the lanes of one register.
        float* left = buffer.getWritePointer (0);
        float* right = buffer.getWritePointer (1);
        runBothChannels (left, right, numSamples, slots, [left, right] (int t) { return FloatLanes { left[t], right[t], 0.0f, 0.0f }; });
    }
    else
    {
        for (int c = 0; c < chans; ++c)
            runOneChannel (buffer.getWritePointer (c), numSamples, slots[c]);
    }
}
void widenBlendAndEqualise (float* left, float* right, int numSamples, WidthAndBlendStep& widthAndBlend, GraphicEq& eq,
                            double sampleRate, const std::array<float, GraphicEq::numBands>& gainsDb) noexcept
{
    eq.updateCoefficients (sampleRate, gainsDb);

    // Held for the block in channel and band order, as process holds them.
    for (auto& channel : eq.slots)
        for (auto& slot : channel)
            slot.lock.enter();

    bool allActive = true;

    for (auto& channel : eq.slots)
        for (auto& slot : channel)
            allActive = allActive && slot.active;

    if (allActive)
    {
        runBothChannels (left, right, numSamples, eq.slots, [left, right, &widthAndBlend] (int t)
        {
            float l = left[t], r = right[t];
            widthAndBlend (t, l, r);
            return FloatLanes { l, r, 0.0f, 0.0f };
        });
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            widthAndBlend (i, left[i], right[i]);

        runOneChannel (left, numSamples, eq.slots[0]);
        runOneChannel (right, numSamples, eq.slots[1]);
    }

    for (int c = GraphicEq::numChannels; --c >= 0;)
        for (int b = GraphicEq::numBands; --b >= 0;)
            eq.slots[c][b].lock.exit();

    widthAndBlend.finish();
}
} // namespace zvvell::effects
