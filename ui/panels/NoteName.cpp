#include "ui/panels/NoteName.h"

#include <cmath>

namespace zvvell::panels
{
namespace
{
// Fractional MIDI note number of a frequency (A = 440 Hz is note 69).
double noteNumber (float hz) noexcept
{
    return 12.0 * std::log2 (static_cast<double> (hz) / 440.0) + 69.0;
}

bool isAudible (float hz) noexcept
{
    return std::isfinite (hz) && hz > 20.0f;
}
} // namespace

NoteReading readNote (float hz) noexcept
{
    if (! isAudible (hz))
        return {};

    const auto n = noteNumber (hz);
    const auto nearest = std::nearbyint (n); // ties to even in the default rounding mode

    return { true, static_cast<int> (nearest), static_cast<float> ((n - nearest) * 100.0) };
}

juce::String noteName (float hz)
{
    if (! isAudible (hz))
        return "--";

    const auto nearest = std::nearbyint (noteNumber (hz));

    if (! (nearest >= 0.0 && nearest <= 127.0))
        return {};

    static constexpr const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto n = static_cast<int> (nearest);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 2);
}
} // namespace zvvell::panels
