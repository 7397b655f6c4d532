#include "support/ScaledCacheCheck.h"
#include "ui/panels/CachedLayer.h"

#include <gtest/gtest.h>

namespace
{
// A layer of thin lines and a ring, whose edges blur at once if the layer is resampled.
void drawLayer (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff20e0f0));
    for (int i = 0; i < 6; ++i)
        g.drawLine (6.0f + 9.0f * static_cast<float> (i), 7.0f, 12.0f + 8.0f * static_cast<float> (i), 41.0f, 1.0f);

    g.setColour (juce::Colour (0xc0ff4080));
    g.drawEllipse (20.5f, 12.5f, 30.0f, 24.0f, 1.5f);
}

// At a host's content scale a layer whose area starts between device pixels (unit 3 at 1.25 is
// 3.75) holds that fraction in its image and is copied, not resampled: as sharp as drawn live.
TEST (CachedLayer, AtAPhysicalPixelScaleALayerIsCopiedPixelForPixel)
{
    zvvell::panels::CachedLayer layer;
    const juce::Rectangle<int> area (3, 5, 60, 40);

    zvvell::test::checkCacheAtScales ({ "layer", 70, 50,
                                        [&] (juce::Graphics& g)
                                        {
                                            g.reduceClipRegion (area);
                                            drawLayer (g);
                                        },
                                        [&] (juce::Graphics& g) { layer.draw (g, area, 1, drawLayer); }, { 2, 0.0 } });
}
} // namespace
