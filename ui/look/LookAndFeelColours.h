#pragma once

#include <juce_graphics/juce_graphics.h>

// The look and feel's own three colours, used only by the look and feel's drawing code (controls
// and the tooltip card). They differ on purpose from the Palette's colours of the same names.
namespace zvvell::visual::lookAndFeelColours
{
inline const juce::Colour cyan     { 0xff33f5d1 };
inline const juce::Colour magenta  { 0xffff4f8b };
inline const juce::Colour graphite { 0xff11161d };
} // namespace zvvell::visual::lookAndFeelColours
