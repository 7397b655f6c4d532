#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zvvell::visual
{
// The closed outline of a rectangle with each corner bevelled at 45 degrees by cut (a plain
// rectangle when cut is 0). The cut is used as given: callers limit it to the shape they draw.
inline juce::Path makeOctagon (juce::Rectangle<float> area, float cut)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    juce::Path path;
    path.startNewSubPath (x + cut, y);
    path.lineTo (x + w - cut, y);
    path.lineTo (x + w, y + cut);
    path.lineTo (x + w, y + h - cut);
    path.lineTo (x + w - cut, y + h);
    path.lineTo (x + cut, y + h);
    path.lineTo (x, y + h - cut);
    path.lineTo (x, y + cut);
    path.closeSubPath();
    return path;
}
} // namespace zvvell::visual
