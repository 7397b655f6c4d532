#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

#include "ui/panels/CoreRules.h"

// Drawing shorthands of the core panel, shared by its two paint halves.
namespace zvvell::panels::core
{
// The colour with its alpha replaced; the alpha is limited to 0..1 (a NaN gives 0).
inline juce::Colour tint (juce::Colour colour, float alpha)
{
    return colour.withAlpha (saneValue (alpha, 0.0f, 1.0f, 0.0f));
}

// A filled ellipse of the given diameter centred on a point.
inline void dot (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
}

// Runs a fill or stroke of a small shape lying within bounds in a clip reduced to them. The
// renderer builds a fill's edge table as tall as the clip, so a tight clip spares it the empty lines;
// the pixels drawn are the same.
template <typename Draw>
void withinBounds (juce::Graphics& g, juce::Rectangle<float> bounds, Draw&& draw)
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (bounds.getSmallestIntegerContainer().expanded (1));
    draw();
}

// Strokes a path with curved joints and rounded ends.
inline void strokeRounded (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Strokes a path with mitered joints and butt ends.
inline void strokeMitered (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// A point at angle theta clockwise from twelve o'clock.
inline juce::Point<float> clockPoint (juce::Point<float> c, float r, float theta)
{
    return { c.x + r * std::sin (theta), c.y - r * std::cos (theta) };
}

// Strokes a centred elliptical arc (JUCE's arc angles) with mitered joints and butt ends.
inline void strokeArc (juce::Graphics& g, juce::Point<float> c, float rx, float ry, float from, float to, float width)
{
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, rx, ry, 0.0f, from, to, true);
    strokeMitered (g, arc, width);
}

// Edges moved inwards by k on all four sides, width and height not below 0.
inline juce::Rectangle<float> inset (juce::Rectangle<float> r, float k)
{
    return { r.getX() + k, r.getY() + k, std::max (r.getWidth() - 2.0f * k, 0.0f), std::max (r.getHeight() - 2.0f * k, 0.0f) };
}

// Edges moved outwards by k on all four sides.
inline juce::Rectangle<float> inflate (juce::Rectangle<float> r, float k)
{
    return inset (r, -k);
}

} // namespace zvvell::panels::core
