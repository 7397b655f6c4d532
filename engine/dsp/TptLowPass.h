#pragma once

#include "engine/dsp/FloatLanes.h"

#include <cmath>

namespace zvvell::effects
{
// The low-pass output of a topology-preserving (trapezoidal) state-variable filter, with the
// coefficients and the step of juce::dsp::StateVariableTPTFilter<float> in the same operations and
// the same order, so it gives that filter's low-pass results to the bit; the step is inline, and
// the lane form below runs several filters at once.
struct TptLowPass
{
    float g = 0.0f;  // tan (pi x cutoff / rate)
    float r2 = 0.0f; // 1 / resonance
    float h = 0.0f;  // 1 / (1 + r2 g + g^2)
    float s1 = 0.0f, s2 = 0.0f;

    void reset() noexcept { s1 = s2 = 0.0f; }

    void setCoefficients (float cutoffHz, float resonance, double sampleRate) noexcept
    {
        g = static_cast<float> (std::tan (3.141592653589793238 * cutoffHz / sampleRate));
        r2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + r2 * g + g * g));
    }

    float process (float x) noexcept
    {
        const float hp = h * (x - s1 * (g + r2) - s2);
        const float bp = hp * g + s1;
        s1 = hp * g + bp;
        const float lp = bp * g + s2;
        s2 = bp * g + lp;
        return lp;
    }
};

// One step of four TptLowPass filters in the lanes (lane i holds filter i's coefficients and
// state): the scalar step's operations in its order, so each lane equals TptLowPass::process.
// Returns the low-pass output and leaves the band-pass output in bp (what
// juce::dsp::StateVariableTPTFilter<float>'s bandpass type returns, to the bit).
inline FloatLanes tptStepLanes (FloatLanes x, FloatLanes g, FloatLanes gPlusR2, FloatLanes h, FloatLanes& s1, FloatLanes& s2, FloatLanes& bp) noexcept
{
    const FloatLanes hp = h * (x - s1 * gPlusR2 - s2);
    bp = hp * g + s1;
    s1 = hp * g + bp;
    const FloatLanes lp = bp * g + s2;
    s2 = bp * g + lp;
    return lp;
}

inline FloatLanes tptLowPassLanes (FloatLanes x, FloatLanes g, FloatLanes gPlusR2, FloatLanes h, FloatLanes& s1, FloatLanes& s2) noexcept
{
    FloatLanes bp;
    return tptStepLanes (x, g, gPlusR2, h, s1, s2, bp);
}

inline FloatLanes tptBandPassLanes (FloatLanes x, FloatLanes g, FloatLanes gPlusR2, FloatLanes h, FloatLanes& s1, FloatLanes& s2) noexcept
{
    FloatLanes bp;
    tptStepLanes (x, g, gPlusR2, h, s1, s2, bp);
    return bp;
}
} // namespace zvvell::effects
