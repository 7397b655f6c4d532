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

// 100 x fraction with one decimal, then "%"; never "-0.0%".
juce::String onePlacePercent (float fraction);

// Decibels with one decimal, then " dB"; a value that rounds to zero reads "0.0 dB", never "-0.0 dB".
juce::String decibels (float db);

// The state line under the word VELLIFY: a learning run's progress takes precedence over the
// switch's state, which reads as locked or waiting by the presence of signal.
juce::String stateLine (bool learning, float learnProgress, bool vellifyEnabled, bool signalPresent);

// The halo around the disc as seen from its centre, in units of the scale beyond the disc's edge:
// six magenta rings reaching 11 + 16n/6 (n = 6 down to 1), over them three accent rings reaching
// 3 + 8n/3 (n = 3 down to 1), then a magenta ring of width 7 + 9 transient centred on 17 and an
// accent ring of width 4 + 4 wavePeak centred on 5. Between two neighbouring edges of all these
// the same layers overlap everywhere, so each band has one colour: the one they blend to there in
// their drawing order.
struct HaloBand
{
    float from = 0.0f; // distance of its inner edge beyond the disc's edge
    float to = 0.0f;   // distance of its outer edge
    juce::Colour colour;
};

constexpr float haloReach = 27.0f; // the outermost ring's outer edge
constexpr int maxHaloBands = 16;

// Fills bands (room for maxHaloBands) from the disc's edge outwards and returns how many there are.
// The rings' opacities, each limited to 0..1: magenta (1 - 0.5 n / 6) (0.006 + 0.022 inputLevel +
// 0.04 transient), accent (1 - 0.34 n / 3) (0.014 + 0.035 wavePeak + 0.078 transient), the wide
// magenta ring 0.02 + 0.07 inputLevel + 0.055 transient, the narrow accent ring 0.05 + 0.15 wavePeak.
int haloBands (juce::Colour accent, float inputLevel, float transient, float wavePeak, HaloBand* bands);

// Whether a particle gets its halo dot.
inline bool particleHasHalo (float twinkle, float glow) noexcept
{
    return twinkle > 0.72f && glow > 0.035f;
}
} // namespace zvvell::panels::core
