#pragma once

#include <juce_core/juce_core.h>

// The header's and footer's composed status texts, in the current language, as pure functions of
// the values they show (zvvell::locale::current at the call).
namespace zvvell::editor
{
// The sample rate in kHz with one decimal: 48000 gives "48.0", 44100 "44.1". A rate that is not a
// positive finite number gives "0.0".
juce::String kilohertzText (double sampleRate);

// "ADAPTIVE PROCESSING ENGINE  |  V0.1.0  |  48.0 kHz  |  32-BIT FLOAT  |  LINUX NATIVE"; without a
// sample rate yet "AUDIO OFFLINE" stands in place of the rate.
juce::String headerStatusText (double sampleRate);

// The input counts as active above -72 dBFS (a level that is not a number never does).
bool inputIsActive (float inputLevelDb);

// "NATIVE DSP  /  48.0 kHz  /  AUDIO IN  WAITING" (or ACTIVE).
juce::String footerStatusText (double sampleRate, bool active);

// The level shown by the meter: the measured level kept within -90 .. +99.9 dB so that the
// readout stays short; a value that is not a number reads as the floor.
float shownLevelDb (float inputLevelDb);

// The meter's readout, one decimal and " dB": "-18.3 dB".
juce::String levelReadoutText (float inputLevelDb);
} // namespace zvvell::editor
