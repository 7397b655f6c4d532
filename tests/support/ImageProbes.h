#pragma once

#include <juce_graphics/juce_graphics.h>

// Small helpers for tests that render into images with the software renderer.
namespace zvvell::test
{
inline juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true);
}

// Number of pixels that differ (exactly) between two images of the same size, within region.
inline int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    region = region.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int count = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                ++count;

    return count;
}

// Largest difference of any channel (alpha included) between two images of the same size, within region.
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    region = region.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int largest = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto pa = a.getPixelAt (x, y), pb = b.getPixelAt (x, y);
            for (const auto d : { pa.getAlpha() - pb.getAlpha(), pa.getRed() - pb.getRed(),
                                  pa.getGreen() - pb.getGreen(), pa.getBlue() - pb.getBlue() })
                largest = juce::jmax (largest, std::abs (d));
        }

    return largest;
}

inline bool imagesIdentical (const juce::Image& a, const juce::Image& b)
{
    return a.getBounds() == b.getBounds() && countDifferentPixels (a, b, a.getBounds()) == 0;
}

inline bool isFullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Largest per-channel difference between two opaque colours.
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}
} // namespace zvvell::test
