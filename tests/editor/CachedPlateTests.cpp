#include "support/ImageProbes.h"
#include "support/ScaledCacheCheck.h"
#include "ui/editor/CachedPlate.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/VisualTheme.h"

#include <gtest/gtest.h>

namespace
{
using zvvell::visual::Palette;

// A plate with see-through chamfered corners and edges, over a ground with a pattern, so that
// anything blended where it should be copied (or copied where it should be blended) shows.
juce::Image paintOverGround (std::function<void (juce::Graphics&)> paint, juce::Rectangle<int> clip)
{
    juce::Image image (juce::Image::ARGB, 420, 218, true);
    juce::Graphics g (image);

    for (int x = 0; x < image.getWidth(); x += 6)
    {
        g.setColour (x % 12 == 0 ? juce::Colours::orange : juce::Colours::blue.withAlpha (0.5f));
        g.fillRect (x, 0, 3, image.getHeight());
    }

    g.reduceClipRegion (clip);
    paint (g);
    return image;
}

void drawPlate (juce::Graphics& g)
{
    const auto metrics = zvvell::visual::metricsForScale (1.0f);
    zvvell::visual::drawPremiumPanel (g, { 0.0f, 0.0f, 420.0f, 218.0f }, metrics, Palette::magenta, true, 0.28f);
    zvvell::visual::drawTechnicalHeader (g, { 0.0f, 0.0f, 420.0f, 218.0f }, "SNAPSHOTS", metrics, Palette::magenta);
}

TEST (CachedPlateCopies, OpaqueInteriorAndRimTogetherMatchTheWholePlateCopiedAndInPartialRepaints)
{
    zvvell::editor::CachedPlate plate;

    for (const auto clip : { juce::Rectangle<int> (0, 0, 420, 218), juce::Rectangle<int> (200, 30, 220, 100),
                             juce::Rectangle<int> (0, 150, 40, 68) })
    {
        // The plate drawn into an image of its own and copied whole.
        const auto drawn = paintOverGround ([] (juce::Graphics& g)
        {
            juce::Image own (juce::Image::ARGB, 420, 218, true);
            {
                juce::Graphics og (own);
                drawPlate (og);
            }
            g.drawImageAt (own, 0, 0);
        }, clip);

        for (int paint = 0; paint < 2; ++paint)
        {
            const auto copied = paintOverGround ([&] (juce::Graphics& g) { plate.draw (g, 420, 218, 1, drawPlate); }, clip);
            // The rim is copied through a clip with holes, which JUCE blends with its alpha
            // rounded one level lower: at most one level apart there, and nowhere else.
            int largest = 0;
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                {
                    const auto a = drawn.getPixelAt (x, y), b = copied.getPixelAt (x, y);
                    largest = std::max ({ largest, std::abs (a.getAlpha() - b.getAlpha()), zvvell::test::channelDistance (a, b) });
                }
            EXPECT_LE (largest, 1) << clip.toString() << " paint " << paint;

            const auto interior = juce::Rectangle<int> (20, 20, 380, 178).getIntersection (clip);
            EXPECT_EQ (zvvell::test::countDifferentPixels (drawn, copied, interior), 0) << clip.toString();
        }
    }
}
// At a host's content scale the plate is kept in the context's device pixels, its opaque interior
// copied and its rim blended as at scale 1: within 3 levels of the plate drawn live (its layers
// composited in the image round their levels apart from the same layers drawn over the ground).
TEST (CachedPlateCopies, AtAPhysicalPixelScaleThePlateIsKeptInDevicePixels)
{
    zvvell::editor::CachedPlate plate;
    zvvell::test::checkCacheAtScales ({ "plate", 420, 218, drawPlate,
                                        [&] (juce::Graphics& g) { plate.draw (g, 420, 218, 1, drawPlate); }, { 3, 0.0 } });
}
} // namespace
