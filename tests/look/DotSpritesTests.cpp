#include "ui/look/DotSprites.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using zvvell::visual::DotSprites;

const juce::Colour red (0xffff2020);
const juce::Colour green (0xff20ff20);

// The total coverage (sum of alpha) of an image and its centre of mass.
struct Coverage
{
    explicit Coverage (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto a = image.getPixelAt (x, y).getFloatAlpha();
                total += a;
                centre += juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f) * a;
            }

        if (total > 0.0f)
            centre /= total;
    }

    float total = 0.0f;
    juce::Point<float> centre;
};

juce::Image drawDot (const DotSprites* sprites, juce::Colour colour, float opacity, juce::Point<float> at, float diameter)
{
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);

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

TEST (DotSprites, ADotCoversWhatTheEllipseCoversWithinHalfAPixel)
{
    DotSprites sprites;
    sprites.rebuild ({ red, green }, 14.0f);

    struct Case { float diameter; juce::Point<float> at; float opacity; };
    for (const auto& c : { Case { 1.0f, { 10.0f, 10.0f }, 1.0f }, Case { 2.3f, { 12.4f, 9.7f }, 0.5f },
                           Case { 3.6f, { 20.5f, 20.5f }, 0.2f }, Case { 7.8f, { 18.2f, 21.9f }, 0.8f },
                           Case { 13.9f, { 20.0f, 20.0f }, 1.0f } })
    {
        SCOPED_TRACE (c.diameter);
        const Coverage sprite (drawDot (&sprites, green, c.opacity, c.at, c.diameter));
        const Coverage ellipse (drawDot (nullptr, green, c.opacity, c.at, c.diameter));

        // The same amount of paint, within what a quarter pixel more or less of diameter gives,
        // centred within half a pixel (and what anti-aliasing shifts) of the ellipse's centre.
        const float allowance = c.opacity * juce::MathConstants<float>::pi * 0.5f * c.diameter * 0.25f + 0.1f;
        EXPECT_NEAR (sprite.total, ellipse.total, allowance);
        EXPECT_LE (std::abs (sprite.centre.x - ellipse.centre.x), 0.55f);
        EXPECT_LE (std::abs (sprite.centre.y - ellipse.centre.y), 0.55f);

        // In its own colour.
        const auto image = drawDot (&sprites, green, c.opacity, c.at, c.diameter);
        int greens = 0, reds = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                greens += image.getPixelAt (x, y).getGreen();
                reds += image.getPixelAt (x, y).getRed();
            }
        EXPECT_GT (greens, 4 * reds);
    }
}

TEST (DotSprites, OddRequestsFallBackOrDrawNothing)
{
    DotSprites sprites;
    sprites.rebuild ({ red }, 6.0f);
    const juce::Colour blue (0xff2020ff);

    // A colour or size without a sprite still gets its dot.
    for (const auto& [colour, diameter] : { std::pair { blue, 3.0f }, std::pair { red, 9.0f } })
        EXPECT_NEAR (Coverage (drawDot (&sprites, colour, 1.0f, { 20.0f, 20.0f }, diameter)).total,
                     Coverage (drawDot (nullptr, colour, 1.0f, { 20.0f, 20.0f }, diameter)).total, 0.5f);

    // Nothing for no opacity, no size or a position that is not a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (Coverage (drawDot (&sprites, red, 0.0f, { 20.0f, 20.0f }, 3.0f)).total, 0.0f);
    EXPECT_EQ (Coverage (drawDot (&sprites, red, nan, { 20.0f, 20.0f }, 3.0f)).total, 0.0f);
    EXPECT_EQ (Coverage (drawDot (&sprites, red, 1.0f, { 20.0f, 20.0f }, 0.0f)).total, 0.0f);
    EXPECT_EQ (Coverage (drawDot (&sprites, red, 1.0f, { nan, 20.0f }, 3.0f)).total, 0.0f);
}
} // namespace
