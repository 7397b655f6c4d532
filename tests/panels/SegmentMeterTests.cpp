#include "support/ImageProbes.h"
#include "support/ScaledCacheCheck.h"
#include "ui/look/VisualTheme.h"
#include "ui/panels/SegmentMeter.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zvvell::panels::SegmentMeterCache;
using zvvell::panels::SegmentMeterGeometry;
using zvvell::visual::Palette;

namespace
{
// A meter over the opaque recessed well, drawn segment by segment or from the cache, at a pixel scale.
juce::Image meterImage (const SegmentMeterGeometry& meter, int lit, bool hot, float pixelScale, SegmentMeterCache* cache)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (240 * pixelScale), juce::roundToInt (40 * pixelScale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    g.setColour (Palette::recessed);
    g.fillRect (2, 2, 236, 36);
    const auto colour = hot ? Palette::magenta : Palette::cyan;

    if (cache != nullptr)
        cache->draw (g, meter, lit, hot, colour);
    else
        zvvell::panels::drawMeterSegments (g, meter, lit, colour, 0, meter.count);

    return image;
}
} // namespace

TEST (SegmentMeter, GeometryOfTheRowMeterAtScaleOne)
{
    const auto meter = SegmentMeterGeometry::make ({ 142.0f, 80.0f, 138.0f, 19.6f }, 26);
    EXPECT_FLOAT_EQ (meter.gap, 1.0f);
    EXPECT_NEAR (meter.length, 4.35f, 0.01f);
    EXPECT_NEAR (meter.segment (25).getRight(), 280.0f, 1.0e-3f);

    const auto wide = SegmentMeterGeometry::make ({ 0.0f, 0.0f, 200.0f, 10.0f }, 14);
    EXPECT_NEAR (wide.gap, 0.16f * 200.0f / 14.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (SegmentMeterGeometry::make ({ 0.0f, 0.0f, 600.0f, 10.0f }, 14).gap, 3.0f);
}

// The cached meter looks as the meter drawn segment by segment does, for every lit count, both
// state colours, fractional positions, wide and narrow gaps, a tall meter and two pixel scales.
TEST (SegmentMeter, CacheDrawsWhatEverySegmentDraws)
{
    const juce::Rectangle<float> boxes[] = { { 10.3f, 8.6f, 138.0f, 19.6f }, { 3.7f, 12.2f, 60.5f, 9.0f },
                                             { 5.0f, 5.0f, 200.0f, 10.0f }, { 40.25f, 3.5f, 8.0f, 30.0f } };
    int largest = 0;

    for (const auto scale : { 1.0f, 2.0f, 1.5f })
        for (const auto& box : boxes)
        {
            const auto meter = SegmentMeterGeometry::make (box, 14 + static_cast<int> (box.getWidth()) % 13);
            SegmentMeterCache cache;

            for (const auto hot : { false, true })
                for (int lit = 0; lit <= meter.count; ++lit)
                {
                    SCOPED_TRACE (box.toString() + " scale " + juce::String (scale) + " lit " + juce::String (lit));
                    const auto direct = meterImage (meter, lit, hot, scale, nullptr);
                    const auto cached = meterImage (meter, lit, hot, scale, &cache);
                    const auto difference = zvvell::test::largestChannelDifference (direct, cached, direct.getBounds());
                    // At two device pixels per unit a few edge pixels still round differently;
                    // between whole pixels (1.5) a glow's edge shares a device pixel with the
                    // segment's, where the images, made on transparent, round the stacked layers
                    // a few levels more.
                    EXPECT_LE (difference, scale == 1.0f ? 2 : scale == 2.0f ? 10 : 16);
                    largest = juce::jmax (largest, difference);
                }
        }

    RecordProperty ("largestChannelDifference", largest);
}

// At a host's content scale the meter's images are kept in the context's device pixels, its
// columns cut on device pixels: the lit counts a tick shows are copied, as sharp as drawn live.
TEST (SegmentMeter, AtAPhysicalPixelScaleTheCacheIsKeptInDevicePixels)
{
    const auto meter = SegmentMeterGeometry::make ({ 10.3f, 8.6f, 138.0f, 19.6f }, 26);

    for (const int lit : { 0, 7, 26 })
    {
        SegmentMeterCache cache;
        SCOPED_TRACE (lit);
        // At two device pixels per unit a few edge pixels round differently, as in the test above.
        zvvell::test::checkCacheAtScales ({ "segment meter", 160, 36,
                                            [&] (juce::Graphics& g) { zvvell::panels::drawMeterSegments (g, meter, lit, Palette::magenta, 0, meter.count); },
                                            [&] (juce::Graphics& g) { cache.draw (g, meter, lit, true, Palette::magenta); },
                                            { 10, 0.002 } });
    }
}
