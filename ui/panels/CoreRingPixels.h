#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zvvell::panels::core
{
// The pixels of a ring of the core panel that a few even-odd shapes cover, with how much each
// shape covers each of them, taken once per layout from the shapes' edge tables. A paint colours
// these pixels into an image of the ring's bounds, as fills of the shapes in turn would blend
// them onto a transparent target, and draws the parts of the image that hold them: a look-up per
// pixel in place of an edge table per fill (and, for a radial gradient, a square root per pixel).
// The pixels are those of a context at one physical pixel scale (see PhysicalPixels.h): they are
// taken again for a context at another.
class RingPixels
{
public:
    static constexpr int maxShapes = 4;

    // Finds the device pixels of area that the shapes cover in a context at pixelScale, leaving
    // out the excluded rectangle. The distances from centre are kept for a radial gradient that
    // reaches radius. Everything but the pixels is in the context's units.
    void build (juce::Rectangle<int> area, std::initializer_list<const juce::Path*> shapes,
                juce::Rectangle<int> excluded = {}, juce::Point<float> centre = {}, float radius = 0.0f,
                float pixelScale = 1.0f);

    void clear();

    // Whether draw can put the pixels on this context: one at the scale they were taken for.
    bool canDraw (juce::Graphics& g) const;

    float getPixelScale() const noexcept { return builtScale; }

    // Colours the pixels as solid fills of the shapes, in order, one colour per shape.
    void colourSolid (const juce::Colour* colours);

    // Colours the pixels as a fill of the first shape with a radial gradient from the centre to
    // the radius given to build; false (and nothing coloured) when its look-up table would have a
    // size other than the one the distances were kept for.
    bool colourRadial (const juce::ColourGradient& gradient);

    // Draws the coloured pixels at their place.
    void draw (juce::Graphics& g) const;

private:
    struct Cover
    {
        std::uint8_t level = 0;
        bool run = false; // part of a run of pixels of one level rather than a pixel of its own
    };

    struct Pixel
    {
        int offset = 0;  // bytes from the image's first pixel
        int lookup = 0;  // index into the gradient's look-up table
        Cover cover[maxShapes];
    };

    int gradientEntries (const juce::ColourGradient& gradient) const;

    juce::Image image;

    // The parts of the image that hold covered pixels, each drawn on its own (a clip of many
    // small rectangles costs more than the calls).
    struct Tile
    {
        juce::Image image;
        juce::Point<int> origin;
    };
    std::vector<Tile> tiles;
    std::vector<Pixel> pixels;
    std::vector<juce::PixelARGB> lookupTable;
    int numShapes = 0;
    float gradientRadius = 0.0f;
    float builtScale = 1.0f;
};
} // namespace zvvell::panels::core
