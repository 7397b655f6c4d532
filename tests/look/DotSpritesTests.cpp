#include "support/ScaledCacheCheck.h"
#include "ui/look/DotSprites.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using zvvell::visual::DotSprites;

const juce::Colour red (0xffff2020);
const juce::Colour green (0xff20ff20);

// An opaque background with a gradient, so a dot blends over colours of every level.
juce::Image background()
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff102030), 0.0f, 0.0f, juce::Colour (0xffd0a070), 40.0f, 40.0f, false));
    g.fillAll();
    return image;
}

juce::Image drawDot (DotSprites* sprites, juce::Colour colour, float opacity, juce::Point<float> at, float diameter,
                     juce::Rectangle<int> clip = { 0, 0, 40, 40 })
{
    auto image = background();
    juce::Graphics g (image);
    g.reduceClipRegion (clip);

    if (sprites != nullptr)
    {
        sprites->draw (g, colour, opacity, at, diameter);
    }
    else
    {
        g.setColour (colour.withAlpha (opacity));
        g.fillEllipse (at.x - 0.5f * diameter, at.y - 0.5f * diameter, diameter, diameter);
    }

    return image;
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()) });
        }
    return largest;
}

// Every pixel of a dot, at any sub-pixel position and any size, matches a filled ellipse at the
// same place within rounding: a dot that moves by a fraction of a pixel moves in the picture.
TEST (DotSprites, ADotMatchesTheFilledEllipseAtItsExactPlace)
{
    DotSprites sprites;
    sprites.rebuild (14.0f);

    int worst = 0;
    for (const float diameter : { 0.7f, 1.2f, 2.4f, 3.05f, 4.0f, 6.3f, 9.9f, 13.9f })
        for (const float fx : { 0.0f, 0.13f, 0.25f, 0.5f, 0.71f, 0.9f })
            for (const float fy : { 0.0f, 0.37f, 0.5f, 0.84f })
                for (const float opacity : { 0.06f, 0.64f, 1.0f })
                {
                    const juce::Point<float> at (20.0f + fx, 19.0f + fy);
                    const int difference = largestDifference (drawDot (&sprites, green, opacity, at, diameter),
                                                              drawDot (nullptr, green, opacity, at, diameter));
                    EXPECT_LE (difference, 2) << "diameter " << diameter << " at " << at.toString() << " opacity " << opacity;
                    worst = std::max (worst, difference);
                }

    RecordProperty ("largestDifference", worst);
}

// A dot keeps to the clip, as the ellipse does.
TEST (DotSprites, ADotStaysInsideTheClip)
{
    DotSprites sprites;
    sprites.rebuild (14.0f);

    for (const auto& clip : { juce::Rectangle<int> (0, 0, 21, 40), juce::Rectangle<int> (20, 20, 20, 20), juce::Rectangle<int> (30, 30, 5, 5) })
        EXPECT_LE (largestDifference (drawDot (&sprites, red, 1.0f, { 20.4f, 20.6f }, 8.3f, clip),
                                      drawDot (nullptr, red, 1.0f, { 20.4f, 20.6f }, 8.3f, clip)), 2) << clip.toString();
}

TEST (DotSprites, OddRequestsFallBackOrDrawNothing)
{
    DotSprites sprites;
    sprites.rebuild (6.0f);
    const auto untouched = background();

    // A size beyond what the sprites made room for still gets its dot; so does a dot drawn before
    // any room was made.
    EXPECT_LE (largestDifference (drawDot (&sprites, red, 1.0f, { 20.3f, 20.0f }, 9.0f), drawDot (nullptr, red, 1.0f, { 20.3f, 20.0f }, 9.0f)), 0);
    DotSprites empty;
    EXPECT_LE (largestDifference (drawDot (&empty, red, 0.5f, { 20.3f, 20.0f }, 3.0f), drawDot (nullptr, red, 0.5f, { 20.3f, 20.0f }, 3.0f)), 0);

    // Nothing for no opacity, no size or a position that is not a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (largestDifference (drawDot (&sprites, red, 0.0f, { 20.0f, 20.0f }, 3.0f), untouched), 0);
    EXPECT_EQ (largestDifference (drawDot (&sprites, red, nan, { 20.0f, 20.0f }, 3.0f), untouched), 0);
    EXPECT_EQ (largestDifference (drawDot (&sprites, red, 1.0f, { 20.0f, 20.0f }, 0.0f), untouched), 0);
    EXPECT_EQ (largestDifference (drawDot (&sprites, red, 1.0f, { nan, 20.0f }, 3.0f), untouched), 0);
}

// At a host's content scale the dots are rasterised in the context's device pixels and copied.
TEST (DotSprites, AtAPhysicalPixelScaleDotsAreRasterisedInDevicePixels)
{
    struct Dot
    {
        juce::Point<float> centre;
        float diameter, opacity;
    };
    const Dot dots[] = { { { 10.3f, 9.6f }, 3.1f, 1.0f }, { { 24.75f, 12.2f }, 7.4f, 0.6f }, { { 40.1f, 30.45f }, 13.5f, 0.9f },
                         { { 52.5f, 8.5f }, 1.2f, 0.35f } };
    DotSprites sprites;
    sprites.rebuild (13.5f);

    zvvell::test::checkCacheAtScales ({ "dots", 64, 40,
                                        [&] (juce::Graphics& g)
                                        {
                                            for (const auto& d : dots)
                                            {
                                                g.setColour (red.withAlpha (d.opacity));
                                                g.fillEllipse (d.centre.x - 0.5f * d.diameter, d.centre.y - 0.5f * d.diameter, d.diameter, d.diameter);
                                            }
                                        },
                                        [&] (juce::Graphics& g)
                                        {
                                            for (const auto& d : dots)
                                                sprites.draw (g, red, d.opacity, d.centre, d.diameter);
                                        },
                                        { 2, 0.0 } });
}
} // namespace
