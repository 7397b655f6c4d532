#pragma once

#include "ui/look/VisualTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The scale of the editor's own panels (DNA Lab, engine selector, snapshot slots): the width of
// the top-level component (in the panel's own coordinates) over the reference width, limited to 0.55 .. 2, as metricsFor does,
// except that a top-level component without a width yet (0 or less) draws at scale 1, so a panel
// laid out before the editor has a size keeps its normal proportions.
namespace zvvell::editor
{
inline float panelScale (const juce::Component& component)
{
    const auto width = visual::topLevelWidthIn (component);

    if (! (width > 0.0f))
        return 1.0f;

    return juce::jlimit (0.55f, 2.0f, width / visual::referenceWidth);
}

inline visual::UiMetrics panelMetrics (const juce::Component& component)
{
    return visual::metricsForScale (panelScale (component));
}

// A scaled size rounded to the nearest integer, ties to even, as every layout of the editor rounds.
inline int scaled (float size, float s)
{
    return juce::roundToInt (size * s);
}

// The integer cell of a fitted text: the float origin rounded, the size truncated.
inline juce::Rectangle<int> fittedTextCell (juce::Rectangle<float> cell)
{
    return { juce::roundToInt (cell.getX()), juce::roundToInt (cell.getY()),
             static_cast<int> (cell.getWidth()), static_cast<int> (cell.getHeight()) };
}
} // namespace zvvell::editor
