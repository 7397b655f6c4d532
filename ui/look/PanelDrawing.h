#pragma once

#include "ui/look/VisualTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The machined plate every panel is drawn on, its header strip and inner shadow. All functions are
// stateless and draw only through the Graphics they are given; an empty area draws nothing.
namespace zvvell::visual
{
// A value in 0 .. 1 from two integers, the same on every call: the grain of plates and background.
float grainHash (int a, int b) noexcept;

// The whole plate: drop shadow, gradient face, grain (texture 0 for none, up to 1), scan lines,
// two-tone edge, inner outline, accent rule (brighter, with a glow, when highlighted) and inner shadow.
void drawPremiumPanel (juce::Graphics& g, juce::Rectangle<float> area, const UiMetrics& metrics,
                       juce::Colour accent, bool highlighted, float texture);

// The recessed header strip across the top of area, with an LED dot, the upper-cased title and
// two rules at the right.
void drawTechnicalHeader (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                          UiMetrics metrics, juce::Colour accent);

// Rings darkening the inside edge of a rounded rectangle, heavier at the top, plus a top fade.
// depth is limited to 12 px.
void drawInnerShadow (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize, float depth,
                      juce::Colour colour);
} // namespace zvvell::visual
