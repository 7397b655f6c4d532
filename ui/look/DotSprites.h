#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

namespace zvvell::visual
{
// Small round dots of a few colours, drawn once at diameters in half-pixel steps and then copied
// whole-pixel aligned wherever an animation puts one. Copying a tiny image costs a fraction of
// filling an ellipse path, whose edge table spans the whole clip region.
class DotSprites
{
public:
    // Draws the dots of each colour for every diameter up to maxDiameter pixels.
    void rebuild (std::initializer_list<juce::Colour> colours, float maxDiameter);

    // A dot of the given diameter centred on centre, in colour at the given opacity (limited to
    // 0..1). A colour or diameter without a dot, or a scaled context, gets a filled ellipse.
    void draw (juce::Graphics& g, juce::Colour colour, float opacity, juce::Point<float> centre, float diameter) const;

    static constexpr float step = 0.5f; // pixels between neighbouring diameters

private:
    const juce::Image* find (juce::Colour colour, float diameter) const;

    std::vector<juce::Colour> dotColours;
    std::vector<std::vector<juce::Image>> dots; // per colour, per diameter step (index 0 unused)
};
} // namespace zvvell::visual
