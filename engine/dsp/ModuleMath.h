#pragma once

#include <algorithm>
#include <cmath>

// Marks a lambda noexcept and always inlined, for the small steps inside per-sample loops that
// GCC would otherwise leave as calls: GCC takes the attribute after noexcept, Clang before it.
#if defined(__clang__)
 #define ZVVELL_INLINE_LAMBDA __attribute__ ((always_inline)) noexcept
#else
 #define ZVVELL_INLINE_LAMBDA noexcept __attribute__ ((always_inline))
#endif

// The engine's DSP conventions in one place: the safe rate, one-pole coefficients, the circle
// constants, phase wrapping, setting clamps and the fast tanh. Coefficients are computed in double
// precision once per block.
namespace zvvell::effects
{
// A module whose amount is at most this is skipped for the block (its state does not advance).
inline constexpr float moduleSkipAmount = 0.00001f;

inline constexpr double pi = 3.141592653589793238462643383279;
inline constexpr double twoPi = 6.283185307179586476925286766559;

// The rate every module divides by: at least 1 Hz (a NaN rate also becomes 1).
inline double moduleRate (double sampleRate) noexcept
{
    return sampleRate > 1.0 ? sampleRate : 1.0;
}

// One-pole coefficient of a time constant of `seconds`: exp (-1 / (T x rate)), the time constant
// held at one sample or more.
inline float secondsCoefficient (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / std::max (seconds * sampleRate, 1.0));
}

// One-pole coefficient of a time constant of `ms` milliseconds.
inline float timeCoefficient (double ms, double sampleRate) noexcept
{
    return secondsCoefficient (ms * 0.001, sampleRate);
}

// Per-sample step of a glide of `ms` milliseconds: value += (target - value) x step.
inline float glideStep (double ms, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / std::max (ms * 0.001 * sampleRate, 1.0)));
}

// Pole of a one-pole filter with a corner at `hz`: exp (-2 pi F / rate) (the feedback of a DC
// blocker, or 1 - the low-pass step below when computed in single precision).
inline float poleCoefficient (double hz, double sampleRate) noexcept
{
    return (float) std::exp (-twoPi * hz / sampleRate);
}

// One-pole low-pass coefficient of a cutoff of `hz`.
inline float cutoffCoefficient (double hz, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-twoPi * hz / sampleRate));
}

// tanh in single precision through the library's expf (within 2e-7 of the exact value; tanhf
// costs several times as much). Below 0.1 a series keeps the relative error small; beyond 15 the
// result is +-1 exactly; NaN stays NaN.
inline float fastTanh (float x) noexcept
{
    if (std::abs (x) < 0.1f)
    {
        const float x2 = x * x;
        return x * (1.0f - x2 * (1.0f / 3.0f - x2 * (2.0f / 15.0f)));
    }

    const float t = std::exp (2.0f * std::clamp (x, -15.0f, 15.0f));
    return (t - 1.0f) / (t + 1.0f);
}

// sin in double precision for oscillator phases: the argument reduced to -pi/2..pi/2 and an odd
// polynomial of degree 17. Within 1e-13 of std::sin over a few turns and 1e-11 up to |x| = 1e4
// (the reduction's rounding grows with |x|), so a result rounded to single precision nearly always
// equals the library's. Branch-free; NaN and +-inf give NaN.
inline double fastSin (double x) noexcept
{
    // Adding and removing 1.5 x 2^52 rounds to the nearest integer in double arithmetic.
    constexpr double shifter = 6755399441055744.0;
    const double k = (x * (1.0 / pi) + shifter) - shifter;
    const double y = x - k * pi;
    const double halfK = 0.5 * k;
    const double sign = (halfK + shifter) - shifter == halfK ? 1.0 : -1.0;

    const double y2 = y * y;
    const double p = -1.0 / 6.0
                     + y2 * (1.0 / 120.0
                     + y2 * (-1.0 / 5040.0
                     + y2 * (1.0 / 362880.0
                     + y2 * (-1.0 / 39916800.0
                     + y2 * (1.0 / 6227020800.0
                     + y2 * (-1.0 / 1307674368000.0
                     + y2 * (1.0 / 355687428096000.0)))))));
    return sign * (y + y * y2 * p);
}

// A setting clamped to lo..hi; a non-finite value becomes `fallback`.
inline float clampSetting (float value, float lo, float hi, float fallback) noexcept
{
    return std::isfinite (value) ? std::clamp (value, lo, hi) : fallback;
}

// Peak envelope step: attack coefficient while the envelope is below |x|, else release.
inline float followPeak (float envelope, float magnitude, float attack, float release) noexcept
{
    const float c = envelope < magnitude ? attack : release;
    return c * envelope + (1.0f - c) * magnitude;
}

// Wraps a non-negative phase to 0..2 pi.
inline double wrapPhase (double phase) noexcept
{
    return phase >= twoPi ? phase - twoPi * std::floor (phase / twoPi) : phase;
}

// Mono sum of the first two channels: (ch0 + ch1) / 2 with two channels, ch0 with one.
inline float monoSum (const float* ch0, const float* ch1, int i) noexcept
{
    return ch1 != nullptr ? (ch0[i] + ch1[i]) / 2.0f : ch0[i];
}

// A delay in samples held within 1 .. maxDelay; a NaN delay becomes 1.
inline float clampDelay (float delay, float maxDelay) noexcept
{
    return std::min (maxDelay, std::max (1.0f, delay));
}

// followPeak with the complements of its coefficients worked out once, for loops where the
// envelope is the longest chain from one sample to the next: both blends are computed before the
// choice, so a step waits on a multiply and an add rather than on a compare, a subtraction, two
// multiplies and an add. The value is followPeak's to the bit (1 - c is the same number however
// it is reached).
struct PeakFollower
{
    PeakFollower (float attackCoefficient, float releaseCoefficient) noexcept
        : attack (attackCoefficient), release (releaseCoefficient), attackRest (1.0f - attackCoefficient), releaseRest (1.0f - releaseCoefficient)
    {
    }

    float operator() (float envelope, float magnitude) const noexcept
    {
        const float attacked = attack * envelope + attackRest * magnitude;
        const float released = release * envelope + releaseRest * magnitude;
        return envelope < magnitude ? attacked : released;
    }

    float attack, release, attackRest, releaseRest;
};
} // namespace zvvell::effects

#include <cstring>

namespace zvvell::effects
{
// Whether a glide step, value += (target - value) x step, leaves `value` unchanged to the bit (it
// has arrived as far as it can move): then it stays unchanged for as long as target and step
// hold, and a loop may skip the step.
inline bool glideSettles (float value, float target, float step) noexcept
{
    const float next = value + (target - value) * step;
    return std::memcmp (&next, &value, sizeof (float)) == 0;
}
} // namespace zvvell::effects
