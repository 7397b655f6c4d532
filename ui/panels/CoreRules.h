#pragma once

#include <juce_graphics/juce_graphics.h>

#include "ui/panels/PanelValues.h"

#include <cmath>

// The core panel's small rules, kept as pure functions of their inputs: the accents, the readout
// width, the number texts and the state line.
namespace zvvell::panels::core
{
// The panel accent: cyan while a learning run is on, magenta otherwise.
juce::Colour panelAccent (bool learning);

// The mode accent: cyan for LIVE (raw "mode" truncating to 0), magenta for SYNTH and HYBRID.
juce::Colour modeAccent (float rawMode);

// Width of the four side readouts: 0.18 of the stage width, limited to 68..92 pixels whatever the
// scale.
float readoutWidth (float stageWidth);

// 100 x fraction in JUCE's default number format (up to six significant digits, no trailing
// zeros), then "%": 0.5 reads "50%", 0.123 reads "12.3%".
juce::String plainPercent (float fraction);

// 100 x fraction rounded to the nearest integer, then "%".
juce::String roundedPercent (float fraction);

// 100 x fraction with one decimal, then "%".
juce::String onePlacePercent (float fraction);

// Decibels with one decimal, then " dB".
juce::String decibels (float db);

// The state line under the word VELLIFY: a learning run's progress takes precedence over the
// switch's state, which reads as locked or waiting by the presence of signal.
juce::String stateLine (bool learning, float learnProgress, bool vellifyEnabled, bool signalPresent);

// Whether a particle gets its halo dot.
inline bool particleHasHalo (float twinkle, float glow) noexcept
{
    return twinkle > 0.72f && glow > 0.035f;
}
} // namespace zvvell::panels::core
