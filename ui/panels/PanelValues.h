#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>

// How the analysis panels turn the processor's published values into what they draw: every value
// is read once with a plain atomic load and brought into a sane range, so a broken input (NaN,
// infinity, a huge number) can neither crash a paint nor show up as "nan" or "inf".
namespace zvvell::panels
{
// The value limited to lo .. hi; a NaN gives the fallback (an infinity goes to its end of the range).
inline float saneValue (float value, float lo, float hi, float fallback) noexcept
{
    if (std::isnan (value))
        return fallback;

    return juce::jlimit (lo, hi, value);
}

// The value when it is a finite number, otherwise the fallback.
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

inline float loadSane (const std::atomic<float>& value, float lo, float hi, float fallback) noexcept
{
    return saneValue (value.load (std::memory_order_relaxed), lo, hi, fallback);
}

// Limits of the analysis values the panels show: levels in dBFS, a range in dB, a tracking
// confidence in percent and a pitch in Hz. Values outside them cannot come from a real input.
constexpr float lowestDb = -120.0f;
constexpr float highestDb = 120.0f;
constexpr float silentDb = -90.0f;
constexpr float highestPitchHz = 20000.0f;

// A number with one decimal that never reads "-0.0": a value that rounds to zero is shown as "0.0".
// A value that is not finite reads "--".
inline juce::String oneDecimal (float value)
{
    if (! std::isfinite (value))
        return "--";

    const auto tenths = std::round (static_cast<double> (value) * 10.0);
    return juce::String (tenths == 0.0 ? 0.0 : tenths / 10.0, 1);
}
} // namespace zvvell::panels
