#include "support/ImageProbes.h"
#include "support/ScaledCacheCheck.h"

#include "ui/panels/CoreRingPixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using zvvell::panels::core::RingPixels;

namespace
{
constexpr int size = 160;

// An opaque, busy picture to draw over, so that a wrong blend shows.
juce::Image busyBackground()
{
    auto image = zvvell::test::blankImage (size, size);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xffe0c080), size, size, false));
    g.fillAll();
    g.setColour (juce::Colour (0xff10ff60));
    for (int x = 0; x < size; x += 9)
        g.fillRect (x, 0, 3, size);
    return image;
}

juce::Path ring (juce::Rectangle<float> square, float width)
{
    juce::Path path;
    path.setUsingNonZeroWinding (false);
    path.addEllipse (square.expanded (0.5f * width));
    path.addEllipse (square.reduced (0.5f * width));
    return path;
}

const juce::Rectangle<float> square (30.3f, 29.7f, 100.4f, 100.4f);

// A halo around the square, kept off a rectangle, and the radial gradient's reach.
struct Halo
{
    Halo()
    {
        path.setUsingNonZeroWinding (false);
        path.addEllipse (square.expanded (27.0f));
        path.addEllipse (square);
        area = path.getBounds().getSmallestIntegerContainer().getIntersection ({ 0, 0, size, size });
    }

    // The core's halo gradient, its band at 0.7 of the reach in the colour given.
    juce::ColourGradient gradient (juce::Colour band) const
    {
        juce::ColourGradient g;
        g.isRadial = true;
        g.point1 = centre;
        g.point2 = centre.translated (reach, 0.0f);
        g.addColour (0.0, juce::Colour (0x20ff3080));
        g.addColour (0.7, juce::Colour (0x20ff3080));
        g.addColour (0.701, band);
        g.addColour (0.85, juce::Colour (0x50ff80c0));
        g.addColour (1.0, juce::Colour (0x08ff3080));
        return g;
    }

    juce::Point<float> centre = square.getCentre();
    float reach = 0.5f * square.getWidth() + 27.0f;
    juce::Path path;
    juce::Rectangle<int> kept { 10, 120, 140, 30 };
    juce::Rectangle<int> area;
};
} // namespace

// The rings drawn from their pixels look like the rings filled one after another: the same pixels
// where one ring covers a pixel, and at most a rounding step apart where two overlap.
TEST (CoreRingPixels, SolidRingsMatchTheirPathFills)
{
    const std::vector<juce::Path> shapes { ring (square, 3.0f), ring (square.reduced (1.5f), 0.8f),
                                           ring (square.reduced (7.0f), 1.45f), ring (square.reduced (8.5f), 0.65f) };

    struct Case
    {
        const char* name;
        juce::Colour colours[4];
        juce::Point<int> origin;
    };

    const Case cases[] = {
        { "faint", { juce::Colour (0x30ff3080), juce::Colour (0x10ffd0df), juce::Colour (0x2000e0ff), juce::Colour (0x08b8fff0) }, {} },
        { "strong", { juce::Colour (0xf0ff3080), juce::Colour (0xc0ffd0df), juce::Colour (0xff00e0ff), juce::Colour (0x90b8fff0) }, {} },
        { "one transparent", { juce::Colour (0x00ff3080), juce::Colour (0x80ffd0df), juce::Colour (0x4000e0ff), juce::Colour (0x00b8fff0) }, {} },
        { "moved origin", { juce::Colour (0x94ff3080), juce::Colour (0x4dffd0df), juce::Colour (0xa000e0ff), juce::Colour (0x40b8fff0) }, { 7, -5 } },
    };

    RingPixels pixels;
    pixels.build ({ 0, 0, size, size }, { &shapes[0], &shapes[1], &shapes[2], &shapes[3] });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto filled = busyBackground(), drawn = busyBackground();
        {
            juce::Graphics g (filled);
            g.setOrigin (c.origin);
            for (int k = 0; k < 4; ++k)
            {
                g.setColour (c.colours[k]);
                g.fillPath (shapes[static_cast<std::size_t> (k)]);
            }
        }
        {
            juce::Graphics g (drawn);
            g.setOrigin (c.origin);
            ASSERT_TRUE (pixels.canDraw (g));
            pixels.colourSolid (c.colours);
            pixels.draw (g);
        }

        EXPECT_LE (zvvell::test::largestChannelDifference (filled, drawn, filled.getBounds()), 2);
    }

    // A single ring: no overlap, so every pixel is the same.
    RingPixels single;
    single.build ({ 0, 0, size, size }, { &shapes[0] });
    auto filled = busyBackground(), drawn = busyBackground();
    const juce::Colour colour (0x9aff3080);
    {
        juce::Graphics g (filled);
        g.setColour (colour);
        g.fillPath (shapes[0]);
    }
    {
        juce::Graphics g (drawn);
        single.colourSolid (&colour);
        single.draw (g);
    }
    EXPECT_TRUE (zvvell::test::imagesIdentical (filled, drawn));
}

// A ring filled with a radial gradient of sharp steps, kept off a rectangle, gives the same
// pixels as the gradient fill with that rectangle excluded from the clip.
TEST (CoreRingPixels, RadialGradientMatchesTheGradientFill)
{
    const Halo h;
    const auto centre = h.centre;
    const auto reach = h.reach;
    const auto& halo = h.path;
    const auto kept = h.kept, area = h.area;

    RingPixels pixels;
    pixels.build (area, { &halo }, kept, centre, reach);

    for (const float level : { 0.0f, 0.4f, 1.0f })
    {
        SCOPED_TRACE (level);
        const auto gradient = h.gradient (juce::Colour::fromFloatRGBA (0.0f, 0.9f, 1.0f, 0.05f + 0.3f * level));

        auto filled = busyBackground(), drawn = busyBackground();
        {
            juce::Graphics g (filled);
            g.reduceClipRegion (area);
            g.excludeClipRegion (kept);
            g.setGradientFill (gradient);
            g.fillPath (halo);
        }
        {
            juce::Graphics g (drawn);
            ASSERT_TRUE (pixels.colourRadial (gradient));
            pixels.draw (g);
        }

        EXPECT_TRUE (zvvell::test::imagesIdentical (filled, drawn));
    }
}

// What the pixels cannot stand for is left to the caller's fill: a gradient of another reach, a
// scaled context, a layout without a ring.
TEST (CoreRingPixels, RefusesWhatItCannotDraw)
{
    juce::Path halo;
    halo.setUsingNonZeroWinding (false);
    halo.addEllipse (square.expanded (20.0f));
    halo.addEllipse (square);

    RingPixels pixels;
    pixels.build ({ 0, 0, size, size }, { &halo }, {}, square.getCentre(), 0.5f * square.getWidth() + 20.0f);

    juce::ColourGradient wider (juce::Colours::red, square.getCentre(), juce::Colours::blue,
                                square.getCentre().translated (0.5f * square.getWidth() + 40.0f, 0.0f), true);
    EXPECT_FALSE (pixels.colourRadial (wider));

    auto image = zvvell::test::blankImage (size, size);
    juce::Graphics g (image);
    EXPECT_TRUE (pixels.canDraw (g));
    g.addTransform (juce::AffineTransform::scale (2.0f));
    EXPECT_FALSE (pixels.canDraw (g));

    RingPixels empty;
    empty.build ({ 0, 0, size, size }, { &halo }, { 0, 0, size, size });
    auto plain = zvvell::test::blankImage (size, size);
    juce::Graphics pg (plain);
    EXPECT_FALSE (empty.canDraw (pg));
}

// At a host's content scale the rings' pixels are taken in the context's device pixels (by the
// owner, for the scale of the context it paints): solid rings and the radial halo, kept off a
// rectangle, look as their fills at that scale.
TEST (CoreRingPixels, AtAPhysicalPixelScaleThePixelsAreTheDevicePixels)
{
    const std::vector<juce::Path> shapes { ring (square, 3.0f), ring (square.reduced (1.5f), 0.8f),
                                           ring (square.reduced (7.0f), 1.45f), ring (square.reduced (8.5f), 0.65f) };
    const juce::Colour colours[] = { juce::Colour (0x94ff3080), juce::Colour (0x4dffd0df), juce::Colour (0xa000e0ff), juce::Colour (0x40b8fff0) };
    RingPixels solid;

    const auto buildFor = [] (RingPixels& pixels, juce::Graphics& g, const std::function<void (float)>& build)
    {
        if (! pixels.canDraw (g))
            build (g.getInternalContext().getPhysicalPixelScaleFactor());
    };

    zvvell::test::checkCacheAtScales ({ "solid rings", size, size,
                                        [&] (juce::Graphics& g)
                                        {
                                            for (int k = 0; k < 4; ++k)
                                            {
                                                g.setColour (colours[k]);
                                                g.fillPath (shapes[static_cast<std::size_t> (k)]);
                                            }
                                        },
                                        [&] (juce::Graphics& g)
                                        {
                                            buildFor (solid, g, [&] (float scale)
                                            { solid.build ({ 0, 0, size, size }, { &shapes[0], &shapes[1], &shapes[2], &shapes[3] }, {}, {}, 0.0f, scale); });
                                            solid.colourSolid (colours);
                                            solid.draw (g);
                                        },
                                        { 2, 0.0 } });

    const Halo h;
    const auto centre = h.centre;
    const auto reach = h.reach;
    const auto& halo = h.path;
    const auto kept = h.kept, area = h.area;
    const auto gradient = h.gradient (juce::Colour (0x6000e6ff));
    RingPixels radial;

    // The gradient's look-up is found per device pixel by a transformed gradient in the renderer,
    // by a distance here: a pixel at a step may take the colour across it.
    zvvell::test::checkCacheAtScales ({ "radial halo", size, size,
                                        [&] (juce::Graphics& g)
                                        {
                                            g.reduceClipRegion (area);
                                            g.excludeClipRegion (kept);
                                            g.setGradientFill (gradient);
                                            g.fillPath (halo);
                                        },
                                        [&] (juce::Graphics& g)
                                        {
                                            buildFor (radial, g, [&] (float scale) { radial.build (area, { &halo }, kept, centre, reach, scale); });
                                            ASSERT_TRUE (radial.colourRadial (gradient));
                                            radial.draw (g);
                                        },
                                        { 40, 0.01 } });
}
