#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zvvell::visual
{
// Small round dots drawn at their exact position and size, for animations that put many of them
// on a large clip. Filling an ellipse path there builds an edge table as tall as the whole clip;
// a dot instead rasterises its ellipse into a small image of its own bounds (the same edge table
// the renderer would use, so the same cover per pixel) and copies that image. The result matches
// a fillEllipse at the same place within a level or two of rounding.
class DotSprites
{
public:
    // Makes room for dots up to maxDiameter pixels, so drawing one allocates no image.
    void rebuild (float maxDiameter);

    // A dot of the given diameter centred on centre, in colour with its alpha replaced by the opacity (limited
    // to 0..1). A dot larger than rebuild made room for gets a filled ellipse. In a context at another
    // physical pixel scale the dot is rasterised in its device pixels (see PhysicalPixels.h); the
    // images are made again for that scale at its first dot. The context's colour is left changed.
    void draw (juce::Graphics& g, juce::Colour colour, float opacity, juce::Point<float> centre, float diameter);

private:
    void makeImages (float scale);

    float largestDiameter = 0.0f;
    float imageScale = 1.0f;
    std::vector<juce::Image> images; // square scratch images, by side in pixels (index 0 unused)
    juce::Path ellipse;               // reused by every dot
};
} // namespace zvvell::visual
